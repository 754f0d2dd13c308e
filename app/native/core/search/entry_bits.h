#pragma once
// Sets of index entries as one bit per entry, in words of 64 entries, and the scan of such a
// set that the search's passes walk. Not thread-safe; each search owns its own.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace oskelt {

class EntryBits {
 public:
  EntryBits() = default;
  explicit EntryBits(std::size_t entries) : words_((entries + 63) / 64) {}

  // Sized for no entry: nothing was ever set.
  bool empty() const { return words_.empty(); }
  void set(std::size_t e) { words_[e / 64] |= 1ull << (e % 64); }
  bool test(std::size_t e) const { return (words_[e / 64] >> (e % 64)) & 1; }
  std::uint64_t word(std::size_t b) const { return words_[b]; }

 private:
  std::vector<std::uint64_t> words_;
};

// The entries whose bits are set.
struct BitScan {
  const EntryBits& bits;

  bool holds(std::size_t e) const { return bits.test(e); }
  std::uint64_t block(std::size_t b) const { return bits.word(b); }
};

}  // namespace oskelt
