#pragma once
// The XDG desktop entries that menus show, through GIO: "Name" is the entry's display name,
// "AppID" its desktop id ("org.example.App.desktop"). An entry that cannot be launched (no
// Exec line and not D-Bus activatable) is not listed. Launching starts that entry.

#include "platform/desktop_apps.h"

namespace oskelt {

class GioDesktopApps final : public DesktopApps {
 public:
  nlohmann::json list_apps() override;
  Result<bool> launch_app(const std::string& id) override;
};

}  // namespace oskelt
