#include "platform/linux/xdg_autostart.h"

#include <cstdlib>
#include <system_error>

#include "identity.h"
#include "util/files.h"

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
  return present;
}

Result<bool> XdgAutostart::follow_program() {
  const std::optional<std::string> text = read_whole_file(entry_);
  if (!text) return false;
  if (text->find("\nExec=" + desktop_exec_line(program_, "--hidden") + "\n") != std::string::npos) return false;
  return enable();
}

Result<bool> XdgAutostart::enable() {
  if (program_.string().find_first_of("\n\r") != std::string::npos)
    return Error{"chemin du programme inutilisable : " + program_.string()};
  std::error_code ec;
  std::filesystem::create_directories(entry_.parent_path(), ec);
  if (ec) return Error{ec.message()};
  const std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Oskelt\n"
      "Comment=Oskelt — barre de commande\n"
      "Exec=" + desktop_exec_line(program_, "--hidden") + "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  return write_whole_file(entry_, text);
}

Result<bool> XdgAutostart::disable() {
  std::error_code ec;
  std::filesystem::remove(entry_, ec);
  if (ec) return Error{ec.message()};
  return true;
}

}  // namespace oskelt
