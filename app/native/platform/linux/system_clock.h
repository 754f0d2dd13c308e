#pragma once
// The system's wall clock (CLOCK_REALTIME through std::chrono); safe on any thread.

#include "platform/clock.h"

namespace oskelt {

class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() const override;
};

}  // namespace oskelt
