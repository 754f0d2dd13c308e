#pragma once
// search_files: the best eight index entries for the bar's query, found by their names, by a
// related word of a few everyday topics, or by the name of the folder that lists them.
// Runs on a pool thread, beside others, and holds the index's read lock for one whole pass;
// never fails. A large index is searched in slices, taken in turn by the calling thread and by
// a few helper threads started for this search, which end once no slice is left (none waits
// between searches, and one that starts late finds nothing to do); the answer is the same
// whatever the slices and threads.
// Its pieces: the mask prefilter (masked_query.h), the scores and bonuses (scoring.h), the
// related words (related_words.h), the matching folders (folder_matches.h), the hits kept
// (best_hits.h) and the hits written out (hits.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "search/best_hits.h"
#include "search/hits.h"
#include "search/related_words.h"
#include "search/scoring.h"
#include "state/core.h"
#include "state/file_index.h"

namespace oskelt {

// Asked now and then during a search, from each of its threads at once: true once its answer
// is no longer wanted (a newer query came). A search then stops and answers nothing.
using GivenUp = std::function<bool()>;

// A thread per this many entries, at most SEARCH_MAX_THREADS: below it, starting a thread
// costs more than it saves.
inline constexpr std::size_t SEARCH_SLICE_ENTRIES = 50'000;
inline constexpr unsigned SEARCH_MAX_THREADS = 4;
// The threads search_files gives an index of this many entries (never more than the machine's
// processors).
unsigned search_threads(std::size_t entries);

std::optional<std::vector<SearchHit>> search_files(Core& core, std::string_view query, const GivenUp& given_up);
// The same over one index on `threads` threads: `now` in seconds since 1970, `home` the home
// folder ("" for none).
std::optional<std::vector<SearchHit>> search_index(const FileIndex& index, std::string_view query, std::uint64_t now,
                                                   std::string_view home, const GivenUp& given_up,
                                                   unsigned threads = 1);
// The same, never given up.
std::vector<SearchHit> search_index(const FileIndex& index, std::string_view query, std::uint64_t now,
                                    std::string_view home, unsigned threads = 1);

}  // namespace oskelt
