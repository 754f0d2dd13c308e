#pragma once
// The user's folders as XDG names them: XDG_DOCUMENTS_DIR from user-dirs.dirs in the
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), else ~/Documents. The home folder
// is $HOME, else the password database's entry.

#include "platform/user_dirs.h"

namespace oskelt {

class XdgUserDirs final : public UserDirs {
 public:
  Result<std::filesystem::path> documents_dir() override;
};

}  // namespace oskelt
