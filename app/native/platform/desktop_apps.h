#pragma once
// The desktop's installed applications, the ones its menus show (the Start menu's list).
// Callable from any thread; both calls may block briefly (reading entries, spawning).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace oskelt {

// An application's path in the index and the icon source: this prefix, then its id.
inline constexpr std::string_view APPS_FOLDER_PREFIX = "shell:AppsFolder\\";

class DesktopApps {
 public:
  virtual ~DesktopApps() = default;
  // The applications as a JSON array of objects, each with the display name under "Name" and
  // the application id under "AppID"; any other value when they cannot be listed.
  virtual nlohmann::json list_apps() = 0;
  // Starts the application with that id without waiting for it; the error is the system's text.
  virtual Result<bool> launch_app(const std::string& id) = 0;
};

}  // namespace oskelt
