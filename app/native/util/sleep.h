#pragma once
// Sleeps of the worker threads, cut short by a stop request so that they can be joined at once.

#include <chrono>
#include <stop_token>

namespace oskelt {

// Sleeps for `span` unless a stop is requested first; false when stopped.
bool sleep_unless_stopped(std::stop_token stop, std::chrono::milliseconds span);

}  // namespace oskelt
