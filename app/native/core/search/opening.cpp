#include "search/opening.h"

#include "platform/desktop_apps.h"
#include "util/path_text.h"

namespace oskelt {

namespace {

// The prefix without its closing backslash already takes the application branch.
constexpr std::string_view APPS_FOLDER = APPS_FOLDER_PREFIX.substr(0, APPS_FOLDER_PREFIX.size() - 1);
const Error NO_OPENER{"ouverture indisponible"};

}  // namespace

Result<bool> launch_app(const Facilities& fx, const std::string& path) {
  if (!path.starts_with(APPS_FOLDER)) return open_path(fx, path);
  if (!fx.apps) return NO_OPENER;
  std::string_view id = std::string_view(path).substr(APPS_FOLDER.size());
  if (id.starts_with(APPS_FOLDER_PREFIX.back())) id.remove_prefix(1);
  return fx.apps->launch_app(std::string(id));
}

Result<bool> open_path(const Facilities& fx, const std::string& path) {
  if (!fx.opener) return NO_OPENER;
  return fx.opener->open(path_bytes(path));
}

Result<bool> open_url(const Facilities& fx, const std::string& url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) return Error{"adresse refusée"};
  if (!fx.opener) return NO_OPENER;
  return fx.opener->open(url);
}

Result<bool> reveal_path(const Facilities& fx, const std::string& path) {
  if (!fx.opener) return NO_OPENER;
  return fx.opener->reveal(path_bytes(path));
}

}  // namespace oskelt
