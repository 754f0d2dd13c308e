#pragma once
// The operating system's random source.

#include <cstddef>
#include <cstdint>
#include <span>

namespace oskelt {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills the bytes; returns false when the source cannot be read.
  virtual bool fill(std::span<std::uint8_t> bytes) = 0;
};

}  // namespace oskelt
