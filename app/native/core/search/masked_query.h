#pragma once
// The mask prefilter of the search: what every name a token list matches must hold, judged
// from an entry's masks alone (state/file_index.h's NameMasks) before its name is read, and
// the scan of the index's character masks that yields the entries left. Immutable once made.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fold/fold.h"
#include "state/file_index.h"

namespace oskelt {

// A token list with what every name it matches must hold.
class MaskedQuery {
 public:
  explicit MaskedQuery(std::vector<std::string> tokens);

  // Every rule needs all the query's characters: a name that lacks one is passed over at the
  // first look.
  bool may_match(std::uint64_t chars_mask) const { return holds(chars_mask, chars_); }
  std::uint64_t chars() const { return chars_; }
  // The rules that may succeed on a name of these masks, once may_match holds for it: the direct
  // rule needs the pairs of characters within each word (the doubled ones exactly), the initials
  // rule the characters at word starts, and both it and the scattered rule each character the
  // query holds twice.
  // When every token is one character, a name that lacks a token lacks a character the other
  // rules need: the direct rule alone decides.
  // The direct rule also needs the counts of the tokens' groups, token by token; the others
  // those of the joined tokens.
  Rules rules(const NameMasks& m) const {
    const bool repeats = !single_chars_ && holds(m.repeated, repeated_) && counts_hold(m.counts, joined_counts_);
    return {holds(m.pairs, pairs_) && holds(m.doubled, doubled_) && counts_hold(m.counts, token_counts_),
            repeats && holds(m.initials, chars_), repeats && scattered_};
  }
  // The pairs every name its direct rule matches holds.
  std::uint64_t pairs() const { return pairs_; }
  // The counts every name it matches holds, when they say more than the characters do (a
  // group holds two or more); else 0, which every name holds.
  std::uint64_t counts() const { return scan_counts_; }
  // The characters a scan beside those counts must still test: none when each has a group of
  // the counts of its own, which then holds it already.
  std::uint64_t scan_chars() const { return scan_chars_; }
  // The one character that every token is, or an empty text.
  std::string_view only_char() const { return only_char_; }
  // Whether the name holds each character of the joined tokens as often as they do, which the
  // initials and scattered rules need: the masks only tell once from twice or more. Judged for
  // the ASCII characters that the tokens hold three times or more, where the counts do not tell
  // (a group shared with other characters, or more than they count).
  bool enough_letters(std::string_view name) const {
    for (const auto& [c, count] : many_)
      if (static_cast<std::size_t>(std::count(name.begin(), name.end(), c)) < count) return false;
    return true;
  }

  FoldedQuery query;

 private:
  static bool holds(std::uint64_t mask, std::uint64_t wanted) { return (mask & wanted) == wanted; }
  std::uint64_t chars_ = 0, pairs_ = 0, doubled_ = 0, repeated_ = 0;
  // Per group, the most of any one token, and those of the joined tokens.
  std::uint64_t token_counts_ = 0, joined_counts_ = 0, scan_counts_ = 0, scan_chars_ = 0;
  bool scattered_ = false, single_chars_ = true;
  std::string only_char_;
  std::vector<std::pair<char, std::size_t>> many_;  // ASCII characters held three times or more
};

// Whether any rule is left to try.
inline bool any_rule(Rules r) { return r.direct || r.initials || r.scattered; }

// The entries whose characters, and the counts of their groups, hold what is wanted.
struct CharScan {
  const FileIndex& index;
  std::uint64_t wanted;
  std::uint64_t wanted_counts = 0;  // 0: the characters alone decide

  bool holds(std::size_t e) const {
    return (index.mask(e) & wanted) == wanted && counts_hold(index.counts(e), wanted_counts);
  }
  // One bit for each of the 64 entries from block*64 on: without a branch per entry, as most
  // entries fail. The counts are read only when they are wanted.
  std::uint64_t block(std::size_t b) const {
    const std::size_t first = b * 64, count = std::min<std::size_t>(64, index.size() - first);
    const std::uint64_t* masks = index.char_masks() + first;
    std::uint64_t bits = 0;
    if (wanted_counts == 0) {
      for (std::size_t k = 0; k < count; ++k) bits |= static_cast<std::uint64_t>((masks[k] & wanted) == wanted) << k;
      return bits;
    }
    const std::uint64_t* counts = index.char_counts() + first;
    if (wanted == 0) {
      for (std::size_t k = 0; k < count; ++k) bits |= static_cast<std::uint64_t>(counts_hold(counts[k], wanted_counts)) << k;
      return bits;
    }
    // What each entry misses of either, in one word: fewer steps than two tests.
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint64_t missing = ((masks[k] & wanted) ^ wanted) | counts_missing(counts[k], wanted_counts);
      bits |= static_cast<std::uint64_t>(missing == 0) << k;
    }
    return bits;
  }
  // The entries of block(b) whose pairs also hold `pairs`: those the direct rule may match.
  std::uint64_t direct_block(std::size_t b, std::uint64_t pairs) const {
    const std::uint64_t bits = block(b);
    if (bits == 0) return 0;
    const std::size_t first = b * 64, count = std::min<std::size_t>(64, index.size() - first);
    const std::uint64_t* masks = index.pair_masks() + first;
    std::uint64_t having = 0;
    for (std::size_t k = 0; k < count; ++k) having |= static_cast<std::uint64_t>((masks[k] & pairs) == pairs) << k;
    return bits & having;
  }
};

}  // namespace oskelt
