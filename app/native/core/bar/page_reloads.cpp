#include "bar/page_reloads.h"

namespace oskelt {

std::chrono::milliseconds PageReloads::next_delay(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= PAGE_RELOAD_WINDOW) recent_.pop_front();
  Clock::time_point at = now;
  if (recent_.size() >= PAGE_RELOADS_MAX) {
    at = recent_.front() + PAGE_RELOAD_WINDOW;
    recent_.pop_front();
  }
  recent_.push_back(at);
  return std::chrono::ceil<std::chrono::milliseconds>(at - now);
}

}  // namespace oskelt
