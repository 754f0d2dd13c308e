#include "phone/tools_release.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace oskelt {

namespace {

constexpr const char* kVariable = "OSKELT_SCRCPY_RELEASE";

bool is_sha256_hex(const std::string& text) {
  if (text.size() != 64) return false;
  for (unsigned char c : text)
    if (!std::isxdigit(c)) return false;
  return true;
}

}  // namespace

ToolsRelease default_tools_release() {
  return {"https://api.github.com/repos/Genymobile/scrcpy/releases/tags/v4.1",
          "ad56ae8bfeedf41e824945c11dbf55fcb092b3e615b9b486f48a50e30d389635"};
}

Result<ToolsRelease> tools_release_from_environment() {
  const char* value = std::getenv(kVariable);
  if (!value) return default_tools_release();
  std::istringstream words(value);
  ToolsRelease release;
  std::string rest;
  words >> release.listing_url >> release.sha256;
  if (release.listing_url.empty() || !is_sha256_hex(release.sha256) || (words >> rest))
    return Error{std::string(kVariable) + " : attendu « adresse-de-la-liste empreinte-sha256 »"};
  for (char& c : release.sha256) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return release;
}

}  // namespace oskelt
