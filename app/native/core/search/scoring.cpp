#include "search/scoring.h"

namespace oskelt {

bool is_recent(std::uint64_t mtime, std::uint64_t now) {
  return (mtime > now ? 0 : now - mtime) < SEARCH_RECENT_SECS;
}

std::int32_t hit_bonus(EntryKind kind, const std::vector<std::uint32_t>& idx, std::uint64_t mtime, std::uint64_t now) {
  return app_bonus(kind, !idx.empty() && idx.front() == 0) + (is_recent(mtime, now) ? 3 : 0);
}

}  // namespace oskelt
