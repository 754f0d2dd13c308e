#include "search/masked_query.h"

namespace oskelt {

MaskedQuery::MaskedQuery(std::vector<std::string> tokens) : query(std::move(tokens)) {
  const NameMasks joined = name_masks(query.joined_text);
  chars_ = joined.chars;
  repeated_ = joined.repeated;
  for (const auto& token : query.tokens) pairs_ |= name_masks(token).pairs;
  scattered_ = query.joined.size() > 3;
  for (const std::uint32_t chars : query.distinct_chars) single_chars_ &= chars == 1;
  if (single_chars_ && query.distinct.size() == 1) only_char_ = query.distinct[0];
  std::size_t counts[128] = {};
  for (const char c : query.joined_text)
    if (static_cast<unsigned char>(c) < 128) ++counts[static_cast<unsigned char>(c)];
  for (std::size_t c = 0; c < 128; ++c)
    if (counts[c] >= 3) many_.emplace_back(static_cast<char>(c), counts[c]);
}

}  // namespace oskelt
