#include "search/folder_matches.h"

#include "search/scoring.h"

namespace oskelt {

const EntryBits& FolderMatches::entries() {
  if (!any()) return entries_;
  std::call_once(listed_, [&] {
    entries_ = EntryBits(index_.size());
    for (FileIndex::DirId d = 0; d < index_.dir_count(); ++d) {
      if (!matching_[d]) continue;
      for (auto [e, end] = index_.dir_entries(d); e != end; ++e) entries_.set(*e);
    }
  });
  return entries_;
}

void FolderMatches::judge_once() {
  std::call_once(judging_, [&] {
    judge_all();
    judged_.store(true, std::memory_order_release);
  });
}

void FolderMatches::judge_all() {
  matching_.assign(index_.dir_count(), false);
  std::vector<std::uint32_t> idx;
  for (FileIndex::DirId d = 0; d < index_.dir_count(); ++d) {
    // An empty name holds no character. A scattered match scores 40, never enough.
    if (!query_.may_match(index_.dir_chars(d))) continue;
    const NameMasks& masks = index_.dir_masks(d);
    Rules rules = query_.rules(masks);
    rules.scattered = false;
    if (!rules.direct && !rules.initials) continue;
    const auto score = score_into(query_.query, index_.dir_fold(d), idx, rules);
    matching_[d] = score && *score >= FOLDER_MIN_MATCH;
    any_ |= matching_[d];
  }
}

}  // namespace oskelt
