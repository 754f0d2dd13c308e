#pragma once
// The store's side of a sync round: the dirty rows to send, the cursor, the acknowledgement of
// what was sent and the last-writer-wins apply of what came back. The caller holds Core's `db`
// lock for each call. No transaction: every statement stands alone, and a failing one is
// skipped (the row stays as it was and a later round settles it).

#include <cstdint>
#include <vector>

#include "store/store.h"
#include "util/result.h"

namespace oskelt {

// At most SYNC_BATCH_MAX rows with dirty=1, in the store's order; rows that cannot be read are left
// out (they stay dirty). Fails only when the query cannot run at all.
Result<std::vector<Item>> select_dirty_items(Store& store);

// meta "cursor" parsed; no row, a failing query or a malformed text give 0.
std::int64_t read_cursor(Store& store);
void write_cursor(Store& store, std::int64_t cursor);

// Clears dirty on the rows still holding the updated_at that was sent.
void acknowledge_items(Store& store, const std::vector<Item>& sent);

// Writes each received item whose local row is absent or strictly older, with dirty=0 and its
// own updated_at; answers how many passed the comparison.
std::int64_t apply_remote_items(Store& store, const std::vector<Item>& received);

}  // namespace oskelt
