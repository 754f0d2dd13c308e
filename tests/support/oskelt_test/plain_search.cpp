#include "oskelt_test/plain_search.h"

#include <algorithm>

#include "fold/fold.h"

namespace oskelt::test {

std::vector<SearchHit> plain_search(const FileIndex& index, std::string_view query, std::uint64_t now,
                                    std::string_view home) {
  const auto tokens = query_tokens(query);
  if (tokens.empty()) return {};
  const auto alternatives = search_alternatives(tokens);
  using Hit = RankedHit;
  std::vector<Hit> hits;
  for (std::size_t e = 0; e < index.size(); ++e) {
    const std::string_view name_fold = index.name_fold(e), folder_fold = index.folder_fold(e);
    const std::uint64_t mtime = index.mtime(e);
    std::optional<Hit> hit;
    if (auto m = match_score(tokens, name_fold)) hit = Hit{m->score, mtime, e, HitVia::name, m->idx};
    for (const auto& alt : alternatives)
      if (!hit && match_score(alt, name_fold)) hit = Hit{35, mtime, e, HitVia::related, {}};
    if (!hit && !folder_fold.empty())
      if (auto fm = match_score(tokens, folder_fold); fm && fm->score >= 60) hit = Hit{25, mtime, e, HitVia::folder, {}};
    if (!hit) continue;
    hit->score += hit_bonus(index.kind(e), hit->idx, mtime, now);
    hits.push_back(std::move(*hit));
  }
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.score != b.score ? a.score > b.score : a.mtime > b.mtime;
  });
  std::vector<SearchHit> out;
  for (std::size_t k = 0; k < hits.size() && k < SEARCH_MAX_HITS; ++k)
    out.push_back(make_hit(index, hits[k].entry, hits[k].score, hits[k].idx, hits[k].via, query, home));
  return out;
}

}  // namespace oskelt::test
