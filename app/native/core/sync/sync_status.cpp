#include "sync/sync_status.h"

#include "core.h"

namespace oskelt {

void set_sync_status(Core& core, const std::string& state, const std::string& message) {
  auto status = core.last_sync_status.lock();
  status->state = state;
  status->message = message;
  if (state == "ok") status->last_ok = core.fx.clock->now_ms();
  status->pending = count_pending(*core.db.lock());
  if (core.fx.events) core.fx.events->emit_event("sync-status", sync_status_to_json(*status));
}

SyncStatus current_sync_status(Core& core) {
  SyncStatus copy = core.last_sync_status.copy();
  copy.pending = count_pending(*core.db.lock());
  return copy;
}

}  // namespace oskelt
