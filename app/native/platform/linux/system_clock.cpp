#include "platform/linux/system_clock.h"

#include <chrono>

namespace oskelt {

std::int64_t SystemClock::now_ms() const {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace oskelt
