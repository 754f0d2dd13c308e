#pragma once
// Fires due reminders and timers: every REMINDER_PERIOD_SECS it lists the reminders, shows a
// desktop notification for each one due and not done, marks it done through put_item (so it
// fires once, and the done flag is synchronised), wakes the sync loop and emits
// "items-changed" with 1. `done` in the store is the record of what fired; the only state kept
// in memory is which reminders were notified but could not be marked done (a read-only store).
// Locks: `db` to list and for each write, `settings` to copy the device name, never two at
// once; the notification is shown with no lock held.

#include <chrono>
#include <cstdint>
#include <set>
#include <stop_token>
#include <string>
#include <utility>

#include "util/json.h"
#include "util/result.h"

namespace oskelt {

struct Core;

inline constexpr int REMINDER_PERIOD_SECS = 15;

struct ReminderTimings {
  std::chrono::milliseconds period{REMINDER_PERIOD_SECS * 1000};
};

// Due: data's done not exactly true, due_at a JSON integer in the signed 64-bit range, and
// due_at <= now.
bool reminder_is_due(const Json& data, std::int64_t now);

// Reminders notified during this run whose done mark could not be written, by id and
// updated_at: they are not notified again, only their mark is tried again at each pass.
using ReminderMemory = std::set<std::pair<std::string, std::int64_t>>;

// One pass; answers how many reminders were notified, or the store's first failure (a list
// that cannot be read fires nothing). A reminder whose done mark fails is notified once, its
// failure written once to standard error, and remembered in `memory`.
Result<int> run_reminder_pass(Core& core, ReminderMemory& memory);

// A pass at once, then one after every period, until a stop is requested.
void reminder_loop(Core& core, const ReminderTimings& timings, std::stop_token stop);

}  // namespace oskelt
