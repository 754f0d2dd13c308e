#include "state/tools_release.h"

#include <cstdlib>
#include <sstream>

#include "util/json.h"
#include "util/sha256.h"

namespace oskelt {

namespace {

constexpr const char* VARIABLE = "OSKELT_SCRCPY_RELEASE";
constexpr const char* ASSET_PREFIX = "scrcpy-linux-x86_64-";
constexpr const char* ASSET_SUFFIX = ".tar.gz";

Result<ReleaseAsset> asset_of_listing(const Json& listing) {
  const Json* assets = listing.is_object() && listing.contains("assets") ? &listing["assets"] : nullptr;
  if (!assets || !assets->is_array()) return Error{"Version Linux de scrcpy introuvable"};
  for (const Json& asset : *assets) {
    if (!asset.is_object()) continue;
    const auto name_it = asset.find("name");
    const std::string name = name_it != asset.end() && name_it->is_string() ? name_it->get<std::string>() : "";
    if (!name.starts_with(ASSET_PREFIX) || !name.ends_with(ASSET_SUFFIX)) continue;
    const auto url = asset.find("browser_download_url");
    if (url == asset.end() || !url->is_string()) return Error{"Lien de téléchargement manquant"};
    const auto size = asset.find("size");
    ReleaseAsset chosen{url->get<std::string>(), 0};
    if (size != asset.end() && size->is_number_unsigned()) chosen.size = size->get<std::uint64_t>();
    else if (size != asset.end() && size->is_number_integer() && size->get<std::int64_t>() >= 0)
      chosen.size = static_cast<std::uint64_t>(size->get<std::int64_t>());
    return chosen;
  }
  return Error{"Version Linux de scrcpy introuvable"};
}

}  // namespace

ToolsRelease default_tools_release() {
  return {"https://api.github.com/repos/Genymobile/scrcpy/releases/tags/v4.1",
          "ad56ae8bfeedf41e824945c11dbf55fcb092b3e615b9b486f48a50e30d389635"};
}

Result<ToolsRelease> tools_release_from_environment() {
  const char* value = std::getenv(VARIABLE);
  if (!value) return default_tools_release();
  std::istringstream words(value);
  ToolsRelease release;
  std::string digest, rest;
  words >> release.listing_url >> digest;
  auto sha256 = sha256_from_hex(digest);
  if (release.listing_url.empty() || !sha256 || (words >> rest))
    return Error{std::string(VARIABLE) + " : attendu « adresse-de-la-liste empreinte-sha256 »"};
  release.sha256 = std::move(*sha256);
  return release;
}

Result<ReleaseAsset> release_asset(std::string_view listing_body) {
  auto listing = parse_json_text(listing_body);
  if (!listing) return Error{listing.error()};
  return asset_of_listing(*listing);
}

}  // namespace oskelt
