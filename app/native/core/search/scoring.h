#pragma once
// The search's scores beside the name rules of fold.h (110 at most, 60, 40): the fixed scores of
// a hit by a related word or by its folder's name, and the bonuses of applications and of
// entries changed recently. Pure functions; any thread.

#include <cstdint>
#include <vector>

#include "state/file_index.h"

namespace oskelt {

inline constexpr std::uint64_t SEARCH_RECENT_SECS = 2'592'000;
inline constexpr std::int32_t RELATED_SCORE = 35;
inline constexpr std::int32_t FOLDER_SCORE = 25;
// The least a folder's name must score for the entries it lists to be hits.
inline constexpr std::int32_t FOLDER_MIN_MATCH = 60;

// Changed less than SEARCH_RECENT_SECS before `now`; a time after `now` counts as `now`.
bool is_recent(std::uint64_t mtime, std::uint64_t now);
// The application bonus, given whether the first highlighted position is 0.
inline std::int32_t app_bonus(EntryKind kind, bool first_at_start) {
  return kind != EntryKind::app ? 0 : first_at_start ? 35 : 15;
}
// The application and recency bonuses.
std::int32_t hit_bonus(EntryKind kind, const std::vector<std::uint32_t>& idx, std::uint64_t mtime, std::uint64_t now);

}  // namespace oskelt
