#include "search/scoring.h"

namespace oskelt {

bool is_recent(std::uint64_t mtime, std::uint64_t now) {
  return (mtime > now ? 0 : now - mtime) < SEARCH_RECENT_SECS;
}

std::int32_t app_bonus(EntryKind kind, bool first_at_start) {
  return kind != EntryKind::app ? 0 : first_at_start ? 35 : 15;
}

std::int32_t hit_bonus(EntryKind kind, const std::vector<std::uint32_t>& idx, std::uint64_t mtime, std::uint64_t now) {
  return app_bonus(kind, !idx.empty() && idx.front() == 0) + (is_recent(mtime, now) ? 3 : 0);
}

}  // namespace oskelt
