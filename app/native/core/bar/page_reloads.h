#pragma once
// When the bar's page is loaded again after its renderer died: at once, unless it was already
// reloaded PAGE_RELOADS_MAX times within the last PAGE_RELOAD_WINDOW; then as soon as the
// oldest of those leaves that window. A page that dies as it loads is so reloaded a few times
// a minute, never in a tight loop, and never given up for good.

#include <chrono>
#include <cstddef>
#include <deque>

namespace oskelt {

inline constexpr std::size_t PAGE_RELOADS_MAX = 3;
inline constexpr std::chrono::seconds PAGE_RELOAD_WINDOW{60};

class PageReloads {
 public:
  using Clock = std::chrono::steady_clock;

  // How long to wait, from `now`, before the next reload, which it counts as done then.
  std::chrono::milliseconds next_delay(Clock::time_point now);

 private:
  std::deque<Clock::time_point> recent_;  // the reloads of the last window, oldest first
};

}  // namespace oskelt
