#pragma once
// search_files written as plainly as its rules read: every entry scored in turn, every hit
// kept, one stable sort. The tests and the benchmark hold the real search against it.

#include "search/search.h"

namespace oskelt::test {

std::vector<SearchHit> plain_search(const FileIndex& index, std::string_view query, std::uint64_t now,
                                    std::string_view home);

}  // namespace oskelt::test
