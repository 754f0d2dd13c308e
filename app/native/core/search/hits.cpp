#include "search/hits.h"

#include <algorithm>

#include "util/path_text.h"
#include "util/text.h"

namespace oskelt {

namespace {

std::string_view parent_text(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The parent folder's components joined by " › ", those of the home folder left out. Only "/"
// separates components here; a backslash is a character of a name.
std::string hit_location(std::string_view path, EntryKind kind, std::string_view home) {
  if (kind == EntryKind::app) return "Application";
  std::string_view parent = parent_text(path);
  // Cut the home folder only where a whole component ends, so /home/ann2 stays as it is for
  // the home /home/ann.
  if (!home.empty() && parent.starts_with(home) &&
      (parent.size() == home.size() || home.back() == '/' || parent[home.size()] == '/'))
    parent.remove_prefix(home.size());
  std::string out;
  for (std::size_t i = 0; i < parent.size();) {
    const std::size_t end = std::min(parent.find('/', i), parent.size());
    if (end > i) out.append(out.empty() ? "" : " \u203A ").append(parent.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

}  // namespace

SearchHit make_hit(const FileIndex& index, std::size_t entry, std::int32_t score, std::vector<std::uint32_t> idx,
                   HitVia via, std::string_view query, std::string_view home) {
  const std::string path = index.path(entry);
  SearchHit hit{std::string(index.name(entry)), path_text(path), "", index.kind(entry), score, std::move(idx),
                std::nullopt, index.mtime(entry)};
  hit.location = hit_location(lossy_text(path), hit.kind, home);
  if (via == HitVia::related) hit.related = "lié à « " + trim_unicode_space(query) + " »";
  if (via == HitVia::folder) hit.related = "dans « " + std::string(index.folder(entry)) + " »";
  return hit;
}

nlohmann::ordered_json hits_to_json(const std::vector<SearchHit>& hits) {
  static constexpr const char* kinds[] = {"file", "folder", "app"};
  auto out = nlohmann::ordered_json::array();
  for (const auto& h : hits) {
    nlohmann::ordered_json j;
    j["name"] = h.name;
    j["path"] = h.path;
    j["location"] = h.location;
    j["kind"] = kinds[static_cast<int>(h.kind)];
    j["score"] = h.score;
    j["idx"] = h.idx;
    j["related"] = h.related ? nlohmann::ordered_json(*h.related) : nlohmann::ordered_json();
    j["mtime"] = h.mtime;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace oskelt
