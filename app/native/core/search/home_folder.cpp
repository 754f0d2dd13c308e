#include "search/home_folder.h"

#include <cstdlib>

#include "util/json.h"

namespace oskelt {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_folder() { return env_text("HOME"); }

}  // namespace oskelt
