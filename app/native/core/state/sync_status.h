#pragma once
// The outcome of the last sync round, as the page shows it, held in Core's `last_sync_status`.
// Lock order: `last_sync_status` before `db`; set_sync_status holds the first while it counts
// the pending items and emits "sync-status", so statuses reach the page in round order.

#include <cstdint>
#include <string>

#include "util/json.h"

namespace oskelt {

struct Core;

struct SyncStatus {
  std::string state;    // "ok", "local" or "error"; empty before the first round
  std::string message;  // the French text for the user
  std::int64_t last_ok = 0;
  std::int64_t pending = 0;

  bool operator==(const SyncStatus&) const = default;
};

inline nlohmann::ordered_json sync_status_to_json(const SyncStatus& s) {
  nlohmann::ordered_json j;
  j["state"] = s.state;
  j["message"] = s.message;
  j["last_ok"] = s.last_ok;
  j["pending"] = s.pending;
  return j;
}

// Records the round's outcome (last_ok only on "ok"), recounts the pending items and emits
// "sync-status"; a count that fails records the store's failure instead. While the token is
// held in memory only, the emitted and answered texts are the token's notice. The caller holds
// neither `db` nor `last_sync_status`.
void set_sync_status(Core& core, const std::string& state, const std::string& message);

// The recorded status with `pending` counted afresh (or, when the count fails, the store's
// failure as state and message); takes the two locks one after the other.
SyncStatus current_sync_status(Core& core);

}  // namespace oskelt
