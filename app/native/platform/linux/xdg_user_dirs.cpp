#include "platform/linux/xdg_user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "util/files.h"

namespace oskelt {

namespace {

std::optional<std::filesystem::path> home_dir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return entry->pw_dir;
  return std::nullopt;
}

// One value of user-dirs.dirs: "$HOME/rest" or "/absolute", in double quotes, with
// backslash escapes.
std::optional<std::filesystem::path> read_value(std::string_view quoted, const std::filesystem::path& home) {
  if (quoted.size() < 2 || quoted.front() != '"') return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < quoted.size()) value += quoted[++i];
    else value += c;
  }
  if (value.starts_with("$HOME")) {
    const std::string rest = value.substr(5);
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    return rest.size() > 1 ? home / rest.substr(1) : home;
  }
  if (!value.empty() && value.front() == '/') return std::filesystem::path(value);
  return std::nullopt;
}

std::optional<std::filesystem::path> configured_documents(const std::filesystem::path& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path folder = config && config[0] == '/' ? std::filesystem::path(config) : home / ".config";
  const auto text = read_whole_file(folder / "user-dirs.dirs");
  if (!text) return std::nullopt;
  return documents_from_user_dirs(*text, home);
}

}  // namespace

std::optional<std::filesystem::path> documents_from_user_dirs(std::string_view text, const std::filesystem::path& home) {
  std::istringstream lines{std::string(text)};
  constexpr std::string_view KEY = "XDG_DOCUMENTS_DIR=";
  std::optional<std::filesystem::path> found;
  for (std::string line; std::getline(lines, line);) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, KEY.size(), KEY) != 0) continue;
    found = read_value(std::string_view(line).substr(start + KEY.size()), home);
  }
  return found;
}

Result<std::filesystem::path> XdgUserDirs::documents_dir() {
  const auto home = home_dir();
  if (!home) return Error{"no home folder: HOME is not set and the user has no entry"};
  if (auto configured = configured_documents(*home)) return *configured;
  return *home / "Documents";
}

}  // namespace oskelt
