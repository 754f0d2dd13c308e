#include "sync/sync_loop.h"

#include "util/sleep.h"

namespace oskelt {

void sync_loop(Core& core, WakeReceiver& trigger, const SyncTimings& timings, std::stop_token stop) {
  while (!stop.stop_requested()) {
    run_sync_round(core, RoundOptions{timings.request_limit, stop});
    switch (trigger.wait_for(timings.idle_wait)) {
      case WakeResult::disconnected: return;
      case WakeResult::timed_out: break;
      case WakeResult::woken:
        if (!sleep_unless_stopped(stop, timings.settle)) return;
        (void)trigger.drain();
        break;
    }
  }
}

}  // namespace oskelt
