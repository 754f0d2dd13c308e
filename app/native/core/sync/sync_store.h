#pragma once
// The store's side of a sync round: the dirty rows to send, the cursor, the acknowledgement of
// what was sent and the last-writer-wins apply of what came back. The caller holds Core's `db`
// lock for each call. Every failing statement is an error with SQLite's text; the round runs
// the acknowledgement, the apply and the new cursor in one transaction, so a failure keeps none
// of them.

#include <cstdint>
#include <vector>

#include "state/store.h"
#include "util/result.h"

namespace oskelt {

// At most SYNC_BATCH_MAX rows with dirty=1, in the store's order; rows that cannot be converted
// are left out (they stay dirty).
Result<std::vector<Item>> select_dirty_items(Store& store);

// meta "cursor" parsed; no row or a malformed text give 0.
Result<std::int64_t> read_cursor(Store& store);
Result<bool> write_cursor(Store& store, std::int64_t cursor);
// The cursor back to "0" for a new server; a round that began before it keeps nothing of its
// reply (counted in Store::cursor_resets, also when the write fails).
Result<bool> reset_cursor(Store& store);

// Clears dirty on the rows still holding the updated_at that was sent.
Result<bool> acknowledge_items(Store& store, const std::vector<Item>& sent);

// Writes each received item whose local row is absent or strictly older, or holds the same
// updated_at with other data, deleted or device, with dirty=0 and its own updated_at; answers
// how many were written.
Result<std::int64_t> apply_remote_items(Store& store, const std::vector<Item>& received);

}  // namespace oskelt
