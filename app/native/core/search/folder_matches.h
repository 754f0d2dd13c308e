#pragma once
// The folders whose name matches a query well enough (FOLDER_MIN_MATCH or more) for the entries
// they list to be hits, all judged the first time one is asked. One search's, shared by the
// threads of its slices (each judgement is made once, by the first to ask); the index and the
// query outlive it.

#include <atomic>
#include <mutex>
#include <vector>

#include "search/entry_bits.h"
#include "search/masked_query.h"
#include "state/file_index.h"

namespace oskelt {

class FolderMatches {
 public:
  FolderMatches(const FileIndex& index, const MaskedQuery& query) : index_(index), query_(query) {}

  bool any() {
    judge();
    return any_;
  }
  bool matches(FileIndex::DirId d) { return any() && matching_[d]; }
  // The entries that the matching folders list, one bit each.
  const EntryBits& entries();

 private:
  // Asked for every entry that no other rule matches: once judged, one load answers.
  void judge() {
    if (!judged_.load(std::memory_order_acquire)) judge_once();
  }
  void judge_once();
  void judge_all();

  const FileIndex& index_;
  const MaskedQuery& query_;
  std::once_flag judging_, listed_;
  std::atomic<bool> judged_{false};
  bool any_ = false;
  std::vector<bool> matching_;
  EntryBits entries_;
};

}  // namespace oskelt
