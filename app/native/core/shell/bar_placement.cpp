#include "shell/bar_placement.h"

#include <cmath>
#include <limits>

namespace oskelt {

namespace {

std::int32_t saturate_to_i32(std::int64_t value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : value > hi ? hi : value);
}

}  // namespace

std::int32_t saturate_to_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

BarPosition bar_position(const Monitor& m) {
  const std::int32_t w = saturate_to_i32(BAR_WIDTH_LOGICAL * m.scale);
  // 64-bit intermediates so that huge monitors saturate instead of wrapping.
  const std::int64_t x = std::int64_t{m.x} + (std::int64_t{m.width} - w) / 2;
  const std::int32_t dy = saturate_to_i32(static_cast<double>(m.height) * BAR_TOP_FRACTION);
  return {saturate_to_i32(x), saturate_to_i32(std::int64_t{m.y} + dy), w};
}

}  // namespace oskelt
