#include "search/masked_query.h"

#include <algorithm>
#include <array>

namespace oskelt {

namespace {

// The larger count of each group.
std::uint64_t max_counts(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  for (int shift = 0; shift < 64; shift += 4) out |= std::max((a >> shift) & 15, (b >> shift) & 15) << shift;
  return out;
}

// Whether no other character shares c's group of the counts (count_bit); every character from
// 128 on falls in one shared group.
bool own_count_group(char32_t c) {
  static const auto OWN = [] {
    std::array<bool, 128> own{};
    for (char32_t a = 0; a < 128; ++a) {
      own[a] = count_bit(a) != 0;
      for (char32_t b = 0; b < 128 && own[a]; ++b) own[a] = b == a || count_bit(b) != count_bit(a);
    }
    return own;
  }();
  return c < 128 && OWN[c];
}

}  // namespace

MaskedQuery::MaskedQuery(std::vector<std::string> tokens) : query(std::move(tokens)) {
  const NameMasks joined = name_masks(query.joined_text);
  chars_ = joined.chars;
  repeated_ = joined.repeated;
  joined_counts_ = joined.counts;
  for (const auto& token : query.distinct) {
    const NameMasks m = name_masks(token);
    pairs_ |= m.pairs;
    doubled_ |= m.doubled;
    token_counts_ = max_counts(token_counts_, m.counts);
  }
  // A group counted twice or more says what the characters cannot.
  if (token_counts_ & 0x6666666666666666ull) scan_counts_ = token_counts_;
  const bool counted = scan_counts_ != 0 && std::all_of(query.joined.begin(), query.joined.end(), own_count_group);
  scan_chars_ = counted ? 0 : chars_;
  scattered_ = query.joined.size() > 3;
  for (const std::uint32_t chars : query.distinct_chars) single_chars_ &= chars == 1;
  if (single_chars_ && query.distinct.size() == 1) only_char_ = query.distinct[0];
  std::size_t counts[128] = {};
  for (const char c : query.joined_text)
    if (static_cast<unsigned char>(c) < 128) ++counts[static_cast<unsigned char>(c)];
  // A character whose group is its own is counted by the masks already, up to their 7.
  for (std::size_t c = 0; c < 128; ++c)
    if (counts[c] >= 3 && (counts[c] > 7 || !own_count_group(static_cast<char32_t>(c))))
      many_.emplace_back(static_cast<char>(c), counts[c]);
}

}  // namespace oskelt
