#pragma once
// The search's hits as the page receives them: the entry's name and path, its location (the
// parent folder's components joined by " › ", the home folder left out; "Application" for an
// application), why a hit by a related word or a folder was found, and their JSON records.
// Pure functions; any thread, under the index's read lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "state/file_index.h"

namespace oskelt {

struct SearchHit {
  std::string name;
  std::string path;  // as the page names it: path_text of the entry's bytes
  std::string location;
  EntryKind kind = EntryKind::file;
  std::int32_t score = 0;
  std::vector<std::uint32_t> idx;
  std::optional<std::string> related;
  std::uint64_t mtime = 0;

  bool operator==(const SearchHit&) const = default;
};

// How a hit was found: its name, a related word of the query, the name of its folder.
enum class HitVia { name, related, folder };

// Entry `entry` of the index as a hit; `query` as typed, `home` the home folder ("" for none).
SearchHit make_hit(const FileIndex& index, std::size_t entry, std::int32_t score, std::vector<std::uint32_t> idx,
                   HitVia via, std::string_view query, std::string_view home);

// Keys in the record's order.
nlohmann::ordered_json hits_to_json(const std::vector<SearchHit>& hits);

}  // namespace oskelt
