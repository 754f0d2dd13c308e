#pragma once
// search_files: the best eight index entries for the bar's query, found by their names, by a
// related word of a few everyday topics, or by the name of the folder that lists them.
// Runs on the main thread and holds the index's read lock for one whole pass; never fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core.h"
#include "search/file_index.h"

namespace oskelt {

inline constexpr std::size_t SEARCH_MAX_HITS = 8;
inline constexpr std::uint64_t SEARCH_RECENT_SECS = 2'592'000;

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

// Keys in the record's order.
nlohmann::ordered_json hits_to_json(const std::vector<SearchHit>& hits);

std::vector<SearchHit> search_files(Core& core, std::string_view query);
// The same over one index: `now` in seconds since 1970, `home` the home folder ("" for none).
std::vector<SearchHit> search_index(const FileIndex& index, std::string_view query, std::uint64_t now,
                                    std::string_view home);

// The pieces of a hit, shared with the plain reference the tests compare against.
enum class HitVia { name, related, folder };
// The token lists tried when the name does not match; none for most queries.
std::vector<std::vector<std::string>> search_alternatives(const std::vector<std::string>& tokens);
// A hit before it is written out: what ranking and make_hit need.
struct RankedHit {
  std::int32_t score;
  std::uint64_t mtime;
  std::size_t entry;
  HitVia via;
  std::vector<std::uint32_t> idx;
};
// The application bonus, given whether the first highlighted position is 0.
std::int32_t app_bonus(EntryKind kind, bool first_at_start);
// The application and recency bonuses.
std::int32_t hit_bonus(EntryKind kind, const std::vector<std::uint32_t>& idx, std::uint64_t mtime, std::uint64_t now);
SearchHit make_hit(const FileIndex& index, std::size_t entry, std::int32_t score, std::vector<std::uint32_t> idx,
                   HitVia via, std::string_view query, std::string_view home);

}  // namespace oskelt
