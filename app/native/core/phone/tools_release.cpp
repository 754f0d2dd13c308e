#include "phone/tools_release.h"

#include <cstdlib>
#include <sstream>

#include "util/sha256.h"

namespace oskelt {

namespace {

constexpr const char* kVariable = "OSKELT_SCRCPY_RELEASE";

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
  std::string digest, rest;
  words >> release.listing_url >> digest;
  auto sha256 = sha256_from_hex(digest);
  if (release.listing_url.empty() || !sha256 || (words >> rest))
    return Error{std::string(kVariable) + " : attendu « adresse-de-la-liste empreinte-sha256 »"};
  release.sha256 = std::move(*sha256);
  return release;
}

}  // namespace oskelt
