#pragma once
// Fires due reminders and timers: every REMINDER_PERIOD_SECS it lists the reminders, shows a
// desktop notification for each one due and not done, marks it done through put_item (so it
// fires once, and the done flag is synchronised), wakes the sync loop and emits
// "items-changed" with 1. Keeps no state: `done` in the store is the record of what fired.
// Locks: `db` to list and for each write, `settings` to copy the device name, never two at
// once; the notification is shown with no lock held.

#include <chrono>
#include <cstdint>
#include <stop_token>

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

// One pass; answers how many reminders fired, or the store's failure (a list that cannot be
// read fires nothing; a reminder whose write failed stays not done and ends the pass).
Result<int> run_reminder_pass(Core& core);

// A pass at once, then one after every period, until a stop is requested.
void reminder_loop(Core& core, const ReminderTimings& timings, std::stop_token stop);

}  // namespace oskelt
