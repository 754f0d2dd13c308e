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

// A monitor as the Qt shell reports it: its origin in physical pixels (Qt keeps screen origins
// unscaled), its size in logical pixels (the physical size divided by the scale).
struct LogicalScreen {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double scale = 1.0;
};

struct LogicalPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;

  bool operator==(const LogicalPoint&) const = default;
};

// Truncates toward zero, saturating to the 32-bit range; NaN gives 0.
std::int32_t saturate_to_i32(double value);

BarPosition bar_position(const Monitor& monitor);

Monitor physical_monitor(const LogicalScreen& screen);
// The logical point nearest to a physical position on that screen.
LogicalPoint logical_point(const LogicalScreen& screen, const BarPosition& position);

}  // namespace oskelt
