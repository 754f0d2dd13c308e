#include "util/sleep.h"

#include <condition_variable>
#include <mutex>

namespace oskelt {

bool sleep_unless_stopped(std::stop_token stop, std::chrono::milliseconds span) {
  std::mutex mutex;
  std::condition_variable_any never_notified;
  std::unique_lock lock(mutex);
  (void)never_notified.wait_for(lock, stop, span, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace oskelt
