#include "search/masked_query.h"

namespace oskelt {

MaskedQuery::MaskedQuery(std::vector<std::string> tokens) : query(std::move(tokens)) {
  const NameMasks joined = name_masks(query.joined_text);
  chars_ = joined.chars;
  repeated_ = joined.repeated;
  for (const auto& token : query.tokens) pairs_ |= name_masks(token).pairs;
  scattered_ = query.joined.size() > 3;
}

}  // namespace oskelt
