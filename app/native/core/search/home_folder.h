#pragma once
// The user's home folder as the index and the search see it.

#include <optional>
#include <string>

namespace oskelt {

// A variable that is set, not empty and valid UTF-8. An empty one counts as unset: joined with a
// relative name it would point into the current folder.
std::optional<std::string> env_text(const char* name);
// HOME, taken as env_text does. The Windows profile variables (USERPROFILE, which WSL setups
// export) name another system's folders and are never read.
std::optional<std::string> home_folder();

}  // namespace oskelt
