#pragma once
// Folding of text into comparable characters (letter case and the accents of French and a few
// neighbouring letters) and the scoring of one folded name against the folded words of a query.
// Pure functions without shared state, safe on any thread at once.
//
// Folded text is held as UTF-8 in std::string; position k of a folded text is the k-th
// character (code point) of its source, because folding maps one character to one character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskelt {

// First character of the full lower-case mapping, then the accent table.
char32_t fold_char(char32_t c);
// Input that is not valid UTF-8 gives U+FFFD for each bad byte.
std::string fold_chars(std::string_view text);
// The full Unicode lower case of a text (no accent folding), for name comparisons.
std::string lower_full(std::string_view text);

bool is_separator(char32_t c);

// The folded words of a query, in the order typed; no token is empty.
std::vector<std::string> query_tokens(std::string_view text);

struct Match {
  std::int32_t score = 0;
  std::vector<std::uint32_t> idx;  // character positions in the name

  bool operator==(const Match&) const = default;
};

// Nothing when no rule matches (an empty token list never matches).
std::optional<Match> match_score(const std::vector<std::string>& tokens, std::string_view folded_name);

// A token list prepared once for many names: the tokens concatenated, as text and decoded, and
// the distinct tokens, which the direct rule looks for once each however often they are typed.
struct FoldedQuery {
  std::vector<std::string> tokens;
  std::string joined_text;
  std::u32string joined;
  std::vector<std::string> distinct;          // longest first
  std::vector<std::uint32_t> distinct_chars;  // the characters of each
  std::vector<std::uint32_t> token_of;  // for each token, its place in `distinct`

  explicit FoldedQuery(std::vector<std::string> tokens);
};

// The rules to try. A caller that knows a rule cannot succeed on a name (its letters are not
// there) may leave it out: the answer stays the same.
struct Rules {
  bool direct = true, initials = true, scattered = true;
};

// The direct rule's score when the earliest of the tokens' leftmost places starts at that byte
// of the name.
std::int32_t direct_score(std::string_view folded_name, std::size_t first_byte);

// match_score for the search's inner loop: fills `idx` (reusing its capacity) and answers the
// score.
std::optional<std::int32_t> score_into(const FoldedQuery& query, std::string_view folded_name,
                                       std::vector<std::uint32_t>& idx, Rules rules = {});

}  // namespace oskelt
