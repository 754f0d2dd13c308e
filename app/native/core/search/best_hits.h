#pragma once
// The best SEARCH_MAX_HITS hits of one search so far, best first: score, then mtime, then index
// order, whatever the order in which they are offered. One search's, on its thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/hits.h"

namespace oskelt {

inline constexpr std::size_t SEARCH_MAX_HITS = 8;

// A hit before it is written out: what ranking and make_hit need.
struct RankedHit {
  std::int32_t score;
  std::uint64_t mtime;
  std::size_t entry;
  HitVia via;
  std::vector<std::uint32_t> idx;
};

class BestHits {
 public:
  using Hit = RankedHit;

  // Whether a hit of this score, mtime and entry would be kept.
  bool would_keep(std::int32_t score, std::uint64_t mtime, std::size_t entry) const {
    return hits_.size() < SEARCH_MAX_HITS || beats(score, mtime, entry, hits_.back());
  }
  // Whether a hit of this score could still be kept, whatever its mtime.
  bool may_keep(std::int32_t score) const { return !full() || score >= hits_.back().score; }
  // Whether a hit of this score would be kept, whatever its mtime and entry.
  bool surely_keeps(std::int32_t score) const { return !full() || score > hits_.back().score; }
  bool full() const { return hits_.size() == SEARCH_MAX_HITS; }
  void offer(std::int32_t score, std::uint64_t mtime, std::size_t entry, HitVia via,
             const std::vector<std::uint32_t>& idx) {
    if (!would_keep(score, mtime, entry)) return;
    auto at = hits_.begin();
    while (at != hits_.end() && !beats(score, mtime, entry, *at)) ++at;
    hits_.insert(at, Hit{score, mtime, entry, via, idx});
    if (hits_.size() > SEARCH_MAX_HITS) hits_.pop_back();
  }
  const std::vector<Hit>& hits() const { return hits_; }

 private:
  static bool beats(std::int32_t score, std::uint64_t mtime, std::size_t entry, const Hit& h) {
    if (score != h.score) return score > h.score;
    return mtime != h.mtime ? mtime > h.mtime : entry < h.entry;
  }
  std::vector<Hit> hits_;
};

}  // namespace oskelt
