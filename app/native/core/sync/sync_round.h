#pragma once
// One synchronisation round: send this PC's dirty items with the cursor to the server's
// "/api/sync", acknowledge them, apply what comes back by last-writer-wins on updated_at, store
// the new cursor, and report through set_sync_status (and "items-changed" when something was
// applied). Runs on the sync loop's thread. Locks: `settings` to copy the record, `db` for
// reading and again for applying; none during the exchange. Never fails to its caller: every
// failure is a status, and a failed round leaves the store and the cursor untouched. A reply
// settles only while the cursor it answers is still current: when save_settings reset it for a
// new server meanwhile, the reply is dropped (its sent items stay dirty) and the loop woken.

#include <chrono>
#include <stop_token>

#include "sync/sync_protocol.h"

namespace oskelt {

struct Core;

inline constexpr int SYNC_REQUEST_TIMEOUT_SECS = 15;
inline constexpr std::size_t SYNC_ERROR_DETAIL_MAX_CHARS = 80;

struct RoundOptions {
  std::chrono::milliseconds limit{SYNC_REQUEST_TIMEOUT_SECS * 1000};  // the whole exchange
  std::stop_token cancel;  // a stop request ends the exchange as a failure
};

void run_sync_round(Core& core, const RoundOptions& options = {});

}  // namespace oskelt
