#pragma once
// Handing what the user picked to the desktop: applications, files and folders, web links, and
// a file shown in its folder. Each call answers once the desktop accepted the request; the
// error texts are the platform's, except "adresse refusée".

#include <string>

#include "state/core.h"
#include "util/result.h"

namespace oskelt {

// Paths are named as search hits name them (path_text), so a name that is not UTF-8 reaches
// the file it came from.
// "shell:AppsFolder" paths (case-sensitive) start that application; any other path is opened.
Result<bool> launch_app(const Facilities& fx, const std::string& path);
Result<bool> open_path(const Facilities& fx, const std::string& path);
// Only "http://" and "https://" addresses (case-sensitive) are opened.
Result<bool> open_url(const Facilities& fx, const std::string& url);
Result<bool> reveal_path(const Facilities& fx, const std::string& path);

}  // namespace oskelt
