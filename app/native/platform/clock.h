#pragma once
// The wall clock, injected so that tests can hold it still or set it back.

#include <cstdint>

namespace oskelt {

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole milliseconds since 1970-01-01 UTC; a clock before 1970 gives 0.
  virtual std::int64_t now_ms() const = 0;
};

}  // namespace oskelt
