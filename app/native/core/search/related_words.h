#pragma once
// The related words of a few everyday topics: a query that is one of their keys ("cv",
// "photos", "impots", "facture", "contrat") also finds the names that match one of the topic's
// words. Pure function; any thread.

#include <string>
#include <vector>

namespace oskelt {

// The token lists tried when the name does not match; none for most queries.
std::vector<std::vector<std::string>> search_alternatives(const std::vector<std::string>& tokens);

}  // namespace oskelt
