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
#include <vector>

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

// The two halves that run under the `db` lock, each taking it once.
struct OutgoingBatch {
  std::vector<Item> items;
  std::int64_t cursor = 0;
  std::uint64_t cursor_resets = 0;  // Store::cursor_resets when the round began
};
Result<OutgoingBatch> collect_outgoing(Core& core, std::uint64_t cursor_resets);

struct Settled {
  bool dropped = false;  // the cursor was reset since the round began: nothing was kept
  std::int64_t applied = 0;
};
// In one transaction: acknowledges the sent items, applies the reply's items and stores its
// cursor. A failure keeps none of it and answers the store's text.
Result<Settled> settle_reply(Core& core, const OutgoingBatch& sent, const SyncResp& reply);

}  // namespace oskelt
