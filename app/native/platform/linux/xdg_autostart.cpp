#include "platform/linux/xdg_autostart.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "util/files.h"
#include "util/identity.h"

namespace oskelt {

namespace {

std::string quoted_exec_arg(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

// The value escapes of the desktop entry format, applied over the Exec quoting.
std::string escape_value(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// The keys by which a desktop switches an entry off without removing it.
constexpr std::string_view OFF_KEYS[] = {"Hidden", "X-GNOME-Autostart-enabled"};

// The value of a key of the [Desktop Entry] group, or nothing.
std::optional<std::string> entry_value(const std::string& text, std::string_view key) {
  bool in_entry = false;
  std::optional<std::string> found;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line.starts_with('[')) {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!in_entry || eq == std::string_view::npos) continue;
    std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
    while (name.ends_with(' ')) name.remove_suffix(1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    if (name == key) found = std::string(value);
  }
  return found;
}

bool switched_off(const std::string& text) {
  return entry_value(text, "Hidden") == "true" || entry_value(text, "X-GNOME-Autostart-enabled") == "false";
}

// `kept` holds the off keys of an entry being rewritten, as they were.
std::string entry_text(const std::filesystem::path& program, const std::string& kept) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Oskelt\n"
         "Comment=Oskelt — barre de commande\n"
         "Exec=" + desktop_exec_line(program, "--hidden") + "\n"
         "Icon=" + std::string(APP_ID) + "\n"
         "Terminal=false\n" +
         (kept.empty() ? "X-GNOME-Autostart-enabled=true\n" : kept);
}

}  // namespace

std::filesystem::path XdgAutostart::default_entry_path() {
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') config = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) config = std::filesystem::path(home) / ".config";
  return config / "autostart" / (std::string(APP_ID) + ".desktop");
}

std::string desktop_exec_line(const std::filesystem::path& program, const std::string& arg) {
  return escape_value(quoted_exec_arg(program.string()) + " " + quoted_exec_arg(arg));
}

Result<bool> XdgAutostart::is_enabled() {
  std::error_code ec;
  const bool present = std::filesystem::exists(entry_, ec);
  if (ec) return Error{ec.message()};
  if (!present) return false;
  const std::optional<std::string> text = read_whole_file(entry_);
  if (!text) return Error{"entrée de démarrage illisible : " + entry_.string()};
  return !switched_off(*text);
}

Result<bool> XdgAutostart::follow_program() {
  const std::optional<std::string> text = read_whole_file(entry_);
  if (!text) return false;
  if (text->find("\nExec=" + desktop_exec_line(program_, "--hidden") + "\n") != std::string::npos) return false;
  // What the user switched off in the desktop's own settings stays off.
  std::string kept;
  for (std::string_view key : OFF_KEYS)
    if (auto value = entry_value(*text, key)) kept += std::string(key) + "=" + *value + "\n";
  return write_entry(kept);
}

Result<bool> XdgAutostart::enable() { return write_entry(""); }

Result<bool> XdgAutostart::write_entry(const std::string& kept) {
  if (program_.string().find_first_of("\n\r") != std::string::npos)
    return Error{"chemin du programme inutilisable : " + program_.string()};
  if (auto folder = create_private_folders(entry_.parent_path()); !folder) return folder;
  return write_whole_file(entry_, entry_text(program_, kept));
}

Result<bool> XdgAutostart::disable() {
  std::error_code ec;
  std::filesystem::remove(entry_, ec);
  if (ec) return Error{ec.message()};
  return true;
}

}  // namespace oskelt
