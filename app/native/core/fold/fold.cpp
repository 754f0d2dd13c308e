#include "fold/fold.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "fold/lower_case_table.h"
#include "fold/utf8.h"
#include "util/text.h"

namespace oskelt {

namespace {

char32_t char_before(std::string_view s, std::size_t byte) {
  std::size_t start = byte - 1;
  while (start > 0 && is_utf8_continuation(s[start])) --start;
  return next_utf8_char(s, start);
}

// Characters are the bytes that do not continue one (10xxxxxx), counted eight bytes at a time:
// scoring counts the characters before every match.
std::uint32_t chars_in(std::string_view s) {
  constexpr std::uint64_t HIGH = 0x8080808080808080ull;
  std::size_t continuations = 0, i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    // One bit per continuation byte, at its top; summed by the multiplication into the top byte.
    continuations += static_cast<std::size_t>((((word & ~(word << 1) & HIGH) >> 7) * 0x0101010101010101ull) >> 56);
  }
  for (; i < s.size(); ++i) continuations += is_utf8_continuation(s[i]);
  return static_cast<std::uint32_t>(s.size() - continuations);
}

// The simple lower case of the Unicode Character Database, letters and the few other
// characters that have one (Roman numerals, circled capitals) alike.
char32_t lower_char(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // The last run that starts at or before c.
  const LowerRun* run = std::upper_bound(std::begin(LOWER_RUNS), std::end(LOWER_RUNS), c,
                                         [](char32_t v, const LowerRun& r) { return v < r.first; });
  if (run == std::begin(LOWER_RUNS)) return c;
  --run;
  if (c > run->last || (c - run->first) % run->step != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

std::optional<std::int32_t> direct_rule(const std::vector<std::string>& tokens, std::string_view name,
                                        std::vector<std::uint32_t>& idx) {
  std::size_t first_byte = std::string_view::npos;
  for (const auto& token : tokens) {
    const std::size_t at = name.find(token);
    if (at == std::string_view::npos) return std::nullopt;
    // A valid UTF-8 token can only occur at a character boundary, so bytes map to characters.
    const std::uint32_t start = chars_in(name.substr(0, at));
    const std::uint32_t length = chars_in(token);
    for (std::uint32_t k = 0; k < length; ++k) idx.push_back(start + k);
    first_byte = std::min(first_byte, at);
  }
  return direct_score(name, first_byte);
}

// The direct rule with each distinct token looked for once. The tokens' places are gathered at
// the end of idx first (byte offsets, then characters), then each token's positions are written
// in token order before them, and the places dropped.
std::optional<std::int32_t> direct_rule(const FoldedQuery& query, std::string_view name, std::vector<std::uint32_t>& idx) {
  std::size_t first_byte = std::string_view::npos;
  for (const auto& token : query.distinct) {
    const std::size_t at = name.find(token);
    if (at == std::string_view::npos) return std::nullopt;
    idx.push_back(static_cast<std::uint32_t>(at));
    first_byte = std::min(first_byte, at);
  }
  const std::size_t places = idx.size();
  // A valid UTF-8 token can only occur at a character boundary, so bytes map to characters.
  for (auto& at : idx) at = chars_in(name.substr(0, at));
  for (const std::uint32_t d : query.token_of)
    for (std::uint32_t k = 0; k < query.distinct_chars[d]; ++k) idx.push_back(idx[d] + k);
  idx.erase(idx.begin(), idx.begin() + static_cast<std::ptrdiff_t>(places));
  return direct_score(name, first_byte);
}

bool initials_rule(const std::u32string& q, std::string_view name, std::vector<std::uint32_t>& idx) {
  std::size_t matched = 0;
  bool at_word_start = true;
  for (std::size_t i = 0, k = 0; i < name.size() && matched < q.size(); ++k) {
    const char32_t c = next_utf8_char(name, i);
    if (at_word_start && c == q[matched]) idx.push_back(static_cast<std::uint32_t>(k)), ++matched;
    at_word_start = is_separator(c);
  }
  return matched == q.size();
}

// The bytes of the character that starts at q[at].
std::string_view char_at(std::string_view q, std::size_t at) {
  std::size_t length = 1;
  while (at + length < q.size() && is_utf8_continuation(q[at + length])) ++length;
  return q.substr(at, length);
}

// Greedy and leftmost: each character of the joined tokens goes to its first occurrence after the
// last one placed; fails once a place would lie the allowed span or more past the first. One
// pass from character to character, counting their positions as it goes, and past the first
// place no further than the span: a name rarely holds them all close together.
bool scattered_rule(const FoldedQuery& query, std::string_view name, std::vector<std::uint32_t>& idx) {
  const std::uint32_t span = static_cast<std::uint32_t>(3 * query.joined.size());
  const std::string_view q = query.joined_text;
  std::uint32_t k = 0;        // the position of the character that starts at byte i
  std::uint32_t end = ~0u;    // once the first is placed, the first position past the span
  std::size_t i = 0;
  for (std::size_t at_q = 0; at_q < q.size();) {
    const std::string_view c = char_at(q, at_q);
    // A character's first byte is never another's later one: a match at a character's start
    // is a match of the character.
    for (;; ++k) {
      if (i >= name.size() || k >= end) return false;
      if (c.size() == 1 ? name[i] == c[0] : name.compare(i, c.size(), c) == 0) break;
      do ++i;
      while (i < name.size() && is_utf8_continuation(name[i]));
    }
    if (idx.empty()) end = k + span;
    idx.push_back(k);
    i += c.size();
    ++k;
    at_q += c.size();
  }
  return true;
}

}  // namespace

std::int32_t direct_score(std::string_view folded_name, std::size_t first_byte) {
  const std::int32_t p = static_cast<std::int32_t>(chars_in(folded_name.substr(0, first_byte)));
  const bool word_start = first_byte == 0 || is_separator(char_before(folded_name, first_byte));
  return 100 + (word_start ? 10 : 0) - std::min(p, 60);
}

char32_t fold_char(char32_t c) {
  const char32_t l = lower_char(c);
  if (l < 0xE0) return l;
  if (l <= 0xE6) return 'a';
  if (l == 0xE7) return 'c';
  if (l <= 0xEB) return 'e';
  if (l <= 0xEF) return 'i';
  if (l == 0xF1) return 'n';
  if ((l >= 0xF2 && l <= 0xF6) || l == 0x153) return 'o';
  if (l >= 0xF9 && l <= 0xFC) return 'u';
  if (l == 0xFD || l == 0xFF) return 'y';
  return l;
}

std::string fold_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : utf8_to_u32(text)) append_utf8(out, fold_char(c));
  return out;
}

std::string lower_full(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : utf8_to_u32(text)) {
    // The one unconditional lower case of more than one character.
    if (c == 0x130) out += "i\u0307";
    else append_utf8(out, lower_char(c));
  }
  return out;
}

namespace {

bool is_separator_char(char32_t c) {
  switch (c) {
    case '(': case ')': case '+': case ',': case '-': case '.': case '[': case ']': case '_':
      return true;
    default:
      return is_unicode_space(c);
  }
}

// The common case in one look: scoring asks for the character before every match.
const auto ASCII_SEPARATORS = [] {
  std::array<bool, 128> table{};
  for (char32_t c = 0; c < 128; ++c) table[c] = is_separator_char(c);
  return table;
}();

}  // namespace

bool is_separator(char32_t c) { return c < 128 ? ASCII_SEPARATORS[c] : is_separator_char(c); }

std::vector<std::string> query_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string piece;
  for (char32_t c : utf8_to_u32(text)) {
    if (!is_unicode_space(c)) {
      append_utf8(piece, fold_char(c));
    } else if (!piece.empty()) {
      tokens.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) tokens.push_back(std::move(piece));
  return tokens;
}

FoldedQuery::FoldedQuery(std::vector<std::string> t) : tokens(std::move(t)) {
  for (const auto& token : tokens) joined_text += token;
  joined = utf8_to_u32(joined_text);
  // Longest first: a long token is the likeliest to be missing, which ends the direct rule.
  distinct = tokens;
  std::sort(distinct.begin(), distinct.end(),
            [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (const auto& token : distinct) distinct_chars.push_back(chars_in(token));
  for (const auto& token : tokens)
    token_of.push_back(static_cast<std::uint32_t>(std::find(distinct.begin(), distinct.end(), token) - distinct.begin()));
}

std::optional<std::int32_t> score_into(const FoldedQuery& query, std::string_view name,
                                       std::vector<std::uint32_t>& idx, Rules rules) {
  idx.clear();
  if (query.tokens.empty()) return std::nullopt;
  if (rules.direct) {
    if (auto score = direct_rule(query, name, idx)) return score;
    idx.clear();
  }
  // The other rules match each character of the joined tokens to one of the name's.
  if (name.size() < query.joined.size()) return std::nullopt;
  if (rules.initials) {
    if (initials_rule(query.joined, name, idx)) return 60;
    idx.clear();
  }
  if (rules.scattered && query.joined.size() > 3) {
    if (scattered_rule(query, name, idx)) return 40;
    idx.clear();
  }
  return std::nullopt;
}

std::optional<Match> match_score(const std::vector<std::string>& tokens, std::string_view folded_name) {
  if (tokens.empty()) return std::nullopt;
  Match m;
  if (auto score = direct_rule(tokens, folded_name, m.idx)) return m.score = *score, m;
  m.idx.clear();
  // The concatenated query is built only once the direct rule has failed.
  const FoldedQuery query(tokens);
  auto score = score_into(query, folded_name, m.idx, Rules{false, true, true});
  if (!score) return std::nullopt;
  m.score = *score;
  return m;
}

}  // namespace oskelt
