#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "fold/fold.h"
#include "util/text.h"

using namespace oskelt;

namespace {

using Tokens = std::vector<std::string>;
using Idx = std::vector<std::uint32_t>;

// The first character of every full lower-case mapping that is not the character itself, read
// from the Unicode Character Database: the simple mapping of UnicodeData.txt, replaced by the
// unconditional one of SpecialCasing.txt where there is one.
std::map<char32_t, char32_t> unicode_lower_firsts() {
  auto fields = [](const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line.substr(0, line.find('#')));
    for (std::string f; std::getline(in, f, ';');) out.push_back(f.substr(std::min(f.size(), f.find_first_not_of(' '))));
    return out;
  };
  std::map<char32_t, char32_t> lower;
  std::ifstream data("/usr/share/unicode/UnicodeData.txt");
  for (std::string line; std::getline(data, line);) {
    const auto f = fields(line);
    if (f.size() > 13 && !f[13].empty()) lower[std::stoul(f[0], nullptr, 16)] = std::stoul(f[13], nullptr, 16);
  }
  std::ifstream special("/usr/share/unicode/SpecialCasing.txt");
  for (std::string line; std::getline(special, line);) {
    const auto f = fields(line);
    // code; lower; title; upper; [condition;] — a condition leaves a fifth field that is not empty.
    if (f.size() < 4 || (f.size() > 4 && !f[4].empty())) continue;
    const char32_t c = std::stoul(f[0], nullptr, 16), first = std::stoul(f[1], nullptr, 16);
    if (first == c) lower.erase(c);
    else lower[c] = first;
  }
  return lower;
}

// match_score as its rules read, character by character over decoded texts: the search and its
// plain counterpart both go through match_score, so this is what holds its shortcuts to the rules.
std::optional<Match> literal_match(const Tokens& tokens, std::string_view folded_name) {
  if (tokens.empty()) return std::nullopt;
  const std::u32string name = utf8_to_u32(folded_name);
  Match m;
  std::size_t first = name.size();
  bool direct = true;
  for (const auto& token : tokens) {
    const std::size_t at = name.find(utf8_to_u32(token));
    if (at == std::u32string::npos) {
      direct = false;
      break;
    }
    for (std::size_t k = 0; k < utf8_to_u32(token).size(); ++k) m.idx.push_back(static_cast<std::uint32_t>(at + k));
    first = std::min(first, at);
  }
  if (direct) {
    const bool word_start = first == 0 || is_separator(name[first - 1]);
    m.score = 100 + (word_start ? 10 : 0) - static_cast<std::int32_t>(std::min<std::size_t>(first, 60));
    return m;
  }
  std::u32string q;
  for (const auto& token : tokens) q += utf8_to_u32(token);
  m.idx.clear();
  for (std::size_t k = 0; k < name.size() && m.idx.size() < q.size(); ++k)
    if ((k == 0 || is_separator(name[k - 1])) && name[k] == q[m.idx.size()]) m.idx.push_back(static_cast<std::uint32_t>(k));
  if (m.idx.size() == q.size()) return m.score = 60, m;
  if (q.size() <= 3) return std::nullopt;
  m.idx.clear();
  for (std::size_t k = 0; k < name.size() && m.idx.size() < q.size(); ++k)
    if (name[k] == q[m.idx.size()]) m.idx.push_back(static_cast<std::uint32_t>(k));
  if (m.idx.size() == q.size() && m.idx.back() - m.idx.front() < 3 * q.size()) return m.score = 40, m;
  return std::nullopt;
}

}  // namespace

namespace oskelt {
void PrintTo(const Match& m, std::ostream* os) {
  *os << m.score << " [";
  for (auto i : m.idx) *os << i << ' ';
  *os << ']';
}
}  // namespace oskelt

TEST(Fold, OneCharacterInOneOut) {
  struct Case {
    const char* text;
    const char* folded;
  } cases[] = {
      {"Été", "ete"},
      {"ŒUVRE", "ouvre"},
      {"Straße", "straße"},
      {"àáâãäåæ ç èéêë ìíîï ñ òóôõöœ ùúûü ýÿŸ", "aaaaaaa c eeee iiii n oooooo uuuu yyy"},
      {"ð÷øþß āłş", "ð÷øþß āłş"},
      {"RAPPORT 2024.PDF", "rapport 2024.pdf"},
      {"ÀÉÎÕÜÇÑÝ", "aeioucny"},
      {"ΣΑΣ Ǆ", "σασ ǆ"},
      {"a\xFF" "b", "a\uFFFDb"},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_chars(c.text), c.folded) << c.text;
  // U+0130 lower-cases to two characters; only the first is kept.
  EXPECT_EQ(fold_chars("İstanbul"), "istanbul");
  EXPECT_EQ(fold_char(0x130), U'i');
  EXPECT_EQ(lower_full("İ"), "i\u0307");
}

TEST(Fold, EveryCodePointFollowsTheUnicodeLowerCaseThenTheAccentTable) {
  const auto lower = unicode_lower_firsts();
  ASSERT_GT(lower.size(), 1000u) << "the Unicode Character Database is missing (package unicode-data)";
  auto accent = [](char32_t c) -> char32_t {
    if (c >= 0xE0 && c <= 0xE6) return 'a';
    if (c == 0xE7) return 'c';
    if (c >= 0xE8 && c <= 0xEB) return 'e';
    if (c >= 0xEC && c <= 0xEF) return 'i';
    if (c == 0xF1) return 'n';
    if ((c >= 0xF2 && c <= 0xF6) || c == 0x153) return 'o';
    if (c >= 0xF9 && c <= 0xFC) return 'u';
    if (c == 0xFD || c == 0xFF) return 'y';
    return c;
  };
  int wrong = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto it = lower.find(c);
    const char32_t expected = accent(it == lower.end() ? c : it->second);
    if (fold_char(c) != expected && ++wrong <= 10)
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " folds to U+" << static_cast<unsigned>(fold_char(c))
                    << ", not U+" << static_cast<unsigned>(expected);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(fold_chars("Louis \u216B"), "louis \u217B");
  EXPECT_EQ(fold_chars("\u24B6\u24CF"), "\u24D0\u24E9");
}

TEST(Fold, SeparatorsAreWhiteSpaceAndNinePunctuationMarks) {
  for (char32_t c : {U'(', U')', U'+', U',', U'-', U'.', U'[', U']', U'_', U' ', U'\t', U'\u00A0', U'\u3000',
                     U'\u202F', U'\u2028'})
    EXPECT_TRUE(is_separator(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U'/', U'\\', U'\'', U'&', U':', U'0', U'a', U'\u200B', U'é'})
    EXPECT_FALSE(is_separator(c)) << static_cast<unsigned>(c);
}

TEST(Fold, QueryTokensSplitOnWhiteSpaceAndFold) {
  EXPECT_EQ(query_tokens("  Rapport\u00A0Été  "), (Tokens{"rapport", "ete"}));
  EXPECT_EQ(query_tokens("a\u2003b\u3000\u0085c\u205F"), (Tokens{"a", "b", "c"}));
  EXPECT_EQ(query_tokens(" \t\n\u00A0"), Tokens{});
  EXPECT_EQ(query_tokens(""), Tokens{});
  // A zero-width space is not white space.
  EXPECT_EQ(query_tokens("a\u200Bb"), Tokens{"a\u200Bb"});
}

TEST(Fold, MatchScoreRulesInOrder) {
  struct Case {
    Tokens tokens;
    const char* name;
    std::optional<Match> expected;
  } cases[] = {
      // Direct rule.
      {{"rap"}, "rapport 2024.pdf", Match{110, {0, 1, 2}}},
      {{"2024"}, "rapport 2024.pdf", Match{102, {8, 9, 10, 11}}},
      {{"port"}, "rapport", Match{97, {3, 4, 5, 6}}},
      {{"ab", "b"}, "abc", Match{110, {0, 1, 1}}},
      {{"b", "a"}, "ab", Match{110, {1, 0}}},
      {{"ete"}, "l'ete été", Match{98, {2, 3, 4}}},
      // The bonus is judged at the smallest start only; positions count characters, not bytes.
      {{"b", "c"}, "éa b-c", Match{100 + 10 - 3, {3, 5}}},
      {{"x"}, "ééééé x", Match{100 + 10 - 6, {6}}},
      // Initials rule: no backtracking over a passed word start.
      {{"gc"}, "gestion des comptes", Match{60, {0, 12}}},
      {{"ab"}, "a-a b", Match{60, {0, 4}}},
      {{"gd", "c"}, "gestion des comptes", Match{60, {0, 8, 12}}},
      {{"ac"}, "a b c", Match{60, {0, 4}}},
      {{"ba"}, "a b", std::nullopt},
      // Scattered rule: four characters or more, within 3 x len(q).
      {{"rpprt"}, "rapport", Match{40, {0, 2, 3, 5, 6}}},
      {{"abcd"}, "a123456789b1c1d", std::nullopt},   // spread 14 >= 12
      {{"abcd"}, "a12345678bcd", Match{40, {0, 9, 10, 11}}},  // spread 11 < 12
      // The greedy leftmost placement decides even when a tighter one exists further right.
      {{"abcd"}, "a1234567890123 axbcd", std::nullopt},
      {{"xyz"}, "x1y1z", std::nullopt},
      // Characters of several bytes: a first byte shared with another character is no match.
      {{"φοσα"}, "σ1φ1ο1σ1α", Match{40, {2, 4, 6, 8}}},
      {{"σφσα"}, "σ1σ1φ1σ1α", Match{40, {0, 4, 6, 8}}},
      {{"日本語で"}, "x日-本-語-で", Match{40, {1, 3, 5, 7}}},
      // No match at all.
      {{}, "abc", std::nullopt},
      {{"a"}, "", std::nullopt},
      {{"abcd"}, "abc", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(match_score(c.tokens, c.name), c.expected) << c.name;
    // The inner-loop form agrees.
    std::vector<std::uint32_t> idx{99};
    const FoldedQuery q(c.tokens);
    const auto score = score_into(q, c.name, idx);
    EXPECT_EQ(score.has_value(), c.expected.has_value()) << c.name;
    if (score) EXPECT_EQ((Match{*score, idx}), c.expected) << c.name;
    else EXPECT_TRUE(idx.empty());
  }
}

TEST(Fold, MatchScoreAgreesWithTheRulesReadLiterallyOnRandomNames) {
  // Few characters, so that every rule both succeeds and fails often; separators and characters
  // of two and three bytes among them, two of which begin with the same byte.
  const char* const chars[] = {"a", "b", "e", "e", " ", "-", ".", "\u00A0", "\u0142", "\u03C3", "\u03C6", "\u65E5"};
  std::mt19937 random(7);
  auto text = [&](std::size_t most) {
    std::string out;
    for (std::size_t n = random() % (most + 1); n > 0; --n) out += chars[random() % std::size(chars)];
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string name = text(40);
    Tokens tokens;
    for (unsigned n = 1 + random() % 3; n > 0; --n)
      if (auto t = query_tokens(text(6)); !t.empty()) tokens.push_back(t[0]);
    ASSERT_EQ(match_score(tokens, name), literal_match(tokens, name)) << name;
  }
}

TEST(Fold, StartsFromSixtyOnScoreTheSame) {
  const std::string dashes(69, 'x');
  EXPECT_EQ(match_score({"rap"}, dashes + "-rap")->score, 50);
  EXPECT_EQ(match_score({"rap"}, std::string(200, 'x') + "rap")->score, 40);
  EXPECT_EQ(match_score({"rap"}, std::string(59, 'x') + "rap")->score, 41);
}
