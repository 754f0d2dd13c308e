#pragma once

#include "util/random.h"

namespace oskelt {

// getrandom(2): the kernel's random source.
class OsRandom final : public RandomSource {
 public:
  bool fill(std::span<std::uint8_t> bytes) override;
};

}  // namespace oskelt
