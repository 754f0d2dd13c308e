#pragma once
// search_files: the best eight index entries for the bar's query, found by their names, by a
// related word of a few everyday topics, or by the name of the folder that lists them.
// Runs on the main thread and holds the index's read lock for one whole pass; never fails.
// Its pieces: the mask prefilter (masked_query.h), the scores and bonuses (scoring.h), the
// related words (related_words.h), the matching folders (folder_matches.h), the hits kept
// (best_hits.h) and the hits written out (hits.h).

#include <cstdint>
#include <string_view>
#include <vector>

#include "core.h"
#include "search/best_hits.h"
#include "search/file_index.h"
#include "search/hits.h"
#include "search/related_words.h"
#include "search/scoring.h"

namespace oskelt {

std::vector<SearchHit> search_files(Core& core, std::string_view query);
// The same over one index: `now` in seconds since 1970, `home` the home folder ("" for none).
std::vector<SearchHit> search_index(const FileIndex& index, std::string_view query, std::uint64_t now,
                                    std::string_view home);

}  // namespace oskelt
