#include "state/sync_status.h"

#include "state/core.h"

namespace oskelt {

namespace {

// The pending count, or the status turned into the store's failure (pending as last known):
// a store that cannot be read is never shown as synchronised with nothing waiting.
void count_into(Core& core, SyncStatus& status) {
  const auto pending = count_pending(*core.db.lock());
  if (pending) {
    status.pending = *pending;
    return;
  }
  status.state = "error";
  status.message = STORE_UNREADABLE + pending.error();
}

// The status as the page sees it: while the token is held in memory only, its text says so
// instead of the round's, which stays recorded for when the token is stored.
SyncStatus as_shown(Core& core, SyncStatus status) {
  if (!core.fx.tokens) return status;
  if (auto notice = core.fx.tokens->unsaved_notice()) status.message = std::move(*notice);
  return status;
}

}  // namespace

void set_sync_status(Core& core, const std::string& state, const std::string& message) {
  auto status = core.last_sync_status.lock();
  status->state = state;
  status->message = message;
  count_into(core, *status);
  if (status->state == "ok") status->last_ok = core.fx.clock->now_ms();
  if (core.fx.events) core.fx.events->emit_event("sync-status", sync_status_to_json(as_shown(core, *status)));
}

SyncStatus current_sync_status(Core& core) {
  SyncStatus copy = core.last_sync_status.copy();
  count_into(core, copy);
  return as_shown(core, std::move(copy));
}

}  // namespace oskelt
