#include "bar/placement.h"

#include <cmath>
#include <limits>

namespace oskelt {

namespace {

std::int32_t saturate_to_i32(std::int64_t value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : value > hi ? hi : value);
}

std::uint32_t physical_size(std::int32_t logical, double scale) {
  const double size = std::round(logical * scale);
  if (!(size > 0)) return 0;  // negative, or NaN
  return size >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                           : static_cast<std::uint32_t>(size);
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

Monitor physical_monitor(const LogicalScreen& s) {
  return {physical_size(s.width, s.scale), physical_size(s.height, s.scale), s.x, s.y, s.scale};
}

LogicalPoint logical_point(const LogicalScreen& s, const BarPosition& p) {
  const auto logical = [&](std::int32_t origin, std::int32_t at) {
    return saturate_to_i32(origin + std::round((static_cast<double>(at) - origin) / s.scale));
  };
  return {logical(s.x, p.x), logical(s.y, p.y)};
}

}  // namespace oskelt
