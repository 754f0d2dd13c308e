#pragma once
// Building and refreshing the file and application index held in Core::index.
//
// A build walks the user's folders and the extra folders, adds the desktop's applications, and
// swaps the new list into Core::index under its write lock in one step. Core::indexing lets at
// most one build run: a build that finds another running returns at once, doing nothing.
// Nothing in a build reports an error; what cannot be read only makes the index smaller. The
// settings lock is held only to copy the extra folders.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "state/core.h"

namespace oskelt {

inline constexpr std::chrono::seconds INDEX_REFRESH_SECS{900};
inline constexpr int INDEX_MAX_DEPTH = 12;
inline constexpr std::size_t INDEX_MAX_ENTRIES = 400'000;

// A folder is read only while the new list holds fewer than max_entries entries, and only up
// to max_depth below its root. Up to `threads` folders are read at once (0: one per
// processor); the list is the same for any number.
struct IndexLimits {
  int max_depth = INDEX_MAX_DEPTH;
  std::size_t max_entries = INDEX_MAX_ENTRIES;
  unsigned threads = 0;
};

// Runs one build on the calling thread (see above). Reads HOME from the environment and the
// applications from core.fx.apps (none when null).
void build_index(Core& core, const std::vector<std::string>& extra_folders, IndexLimits limits = {});

// Starts one build on a thread of its own and returns at once.
void reindex_once(std::shared_ptr<Core> core);

// Body of the periodic index thread: a build at once, then one `interval` after the end of
// each build; never returns.
[[noreturn]] void index_refresh_loop(std::shared_ptr<Core> core, std::chrono::milliseconds interval);
// Starts index_refresh_loop on a detached thread.
void start_index_loop(std::shared_ptr<Core> core, std::chrono::milliseconds interval = INDEX_REFRESH_SECS);

}  // namespace oskelt
