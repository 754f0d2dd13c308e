#pragma once
// Where the mirroring tools come from: the release listing and the SHA-256 digest that its
// archive must have. The two are pinned together so that a new upstream release cannot change
// what gets installed; both move together to a new release.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace oskelt {

struct ToolsRelease {
  std::string listing_url;
  std::string sha256;  // 64 lower-case hexadecimal digits
};

ToolsRelease default_tools_release();

// The archive a release offers for this system.
struct ReleaseAsset {
  std::string url;
  std::uint64_t size = 0;  // 0: unknown
};

// Reads the release listing, a JSON body; the error is the JSON reader's text or the user's.
Result<ReleaseAsset> release_asset(std::string_view listing_body);

// The variable OSKELT_SCRCPY_RELEASE, "LISTING-URL SHA256", replaces both (tests point it at a
// listing on 127.0.0.1). Unset: the default; set but malformed: an error naming the variable.
Result<ToolsRelease> tools_release_from_environment();

}  // namespace oskelt
