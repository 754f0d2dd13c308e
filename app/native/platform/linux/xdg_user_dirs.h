#pragma once
// The user's folders as XDG names them: XDG_DOCUMENTS_DIR from user-dirs.dirs in the
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), else ~/Documents. The home folder
// is $HOME, else the password database's entry.

#include <optional>
#include <string_view>

#include "platform/user_dirs.h"

namespace oskelt {

// The documents folder a user-dirs.dirs text names (its last XDG_DOCUMENTS_DIR line that reads:
// "$HOME/rest" or "/absolute", in double quotes, with backslash escapes); nothing otherwise.
std::optional<std::filesystem::path> documents_from_user_dirs(std::string_view text, const std::filesystem::path& home);

class XdgUserDirs final : public UserDirs {
 public:
  Result<std::filesystem::path> documents_dir() override;
};

}  // namespace oskelt
