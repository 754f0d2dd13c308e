#include "search/related_words.h"

#include <string_view>

#include "fold/fold.h"

namespace oskelt {

namespace {

struct Synonyms {
  std::vector<std::string_view> keys;
  std::vector<std::string_view> alternatives;
};

const Synonyms SEARCH_SYNONYMS[] = {
    {{"cv"}, {"curriculum", "resume", "candidature"}},
    {{"photo", "photos"}, {"img", "dsc", "pxl", "image"}},
    {{"impots"}, {"impot", "fiscal", "avis"}},
    {{"facture", "factures"}, {"invoice", "facture"}},
    {{"contrat"}, {"contract", "bail"}},
};

}  // namespace

std::vector<std::vector<std::string>> search_alternatives(const std::vector<std::string>& tokens) {
  std::string joined;
  for (const auto& t : tokens) joined += (joined.empty() ? "" : " ") + t;
  for (const auto& row : SEARCH_SYNONYMS)
    for (auto key : row.keys)
      if (joined == key) {
        std::vector<std::vector<std::string>> out;
        for (auto word : row.alternatives) out.push_back(query_tokens(word));
        return out;
      }
  return {};
}

}  // namespace oskelt
