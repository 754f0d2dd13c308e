#pragma once
// The outcome of the last sync round, as the page shows it.

#include <cstdint>
#include <string>

#include "util/json.h"

namespace oskelt {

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

}  // namespace oskelt
