#pragma once
// The sync loop: one round at once, then one round after each wake-up on `sync_trigger` (the
// wake-ups of the 300 ms that follow, and of the round before, are drained into it) and at
// the latest 20 s after the previous round. Rounds never overlap. It ends when every sending
// end of the channel is gone (or at a stop request, which also aborts a round in flight).

#include <chrono>
#include <stop_token>

#include "sync/sync_round.h"
#include "util/wake_channel.h"

namespace oskelt {

inline constexpr int SYNC_IDLE_WAIT_SECS = 20;
inline constexpr int SYNC_TRIGGER_SETTLE_MS = 300;

struct SyncTimings {
  std::chrono::milliseconds idle_wait{SYNC_IDLE_WAIT_SECS * 1000};
  std::chrono::milliseconds settle{SYNC_TRIGGER_SETTLE_MS};
  std::chrono::milliseconds request_limit{SYNC_REQUEST_TIMEOUT_SECS * 1000};
};

void sync_loop(Core& core, WakeReceiver& trigger, const SyncTimings& timings, std::stop_token stop);

}  // namespace oskelt
