#pragma once
// Where the bar goes on a monitor: centred for its logical width at the monitor's scale, its
// top 18 % of the monitor's height below the monitor's top edge. Physical pixels throughout.

#include <cstdint>

namespace oskelt {

inline constexpr double BAR_WIDTH_LOGICAL = 780.0;
inline constexpr double BAR_TOP_FRACTION = 0.18;

struct Monitor {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scale = 1.0;
};

struct BarPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;  // the bar's physical width the position was computed for

  bool operator==(const BarPosition&) const = default;
};

// Truncates toward zero, saturating to the 32-bit range; NaN gives 0.
std::int32_t saturate_to_i32(double value);

BarPosition bar_position(const Monitor& monitor);

}  // namespace oskelt
