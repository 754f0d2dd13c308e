#include "reminders/reminder_loop.h"

#include <iostream>
#include <limits>
#include <optional>

#include "state/core.h"
#include "util/sleep.h"

namespace oskelt {

namespace {

const Json* member(const Json& data, const char* key) {
  if (!data.is_object()) return nullptr;
  auto it = data.find(key);
  return it == data.end() ? nullptr : &*it;
}

bool is_exactly_true(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

std::optional<std::int64_t> due_time(const Json& data) {
  const Json* due = member(data, "due_at");
  if (!due) return std::nullopt;
  if (due->is_number_unsigned()) {
    const auto u = due->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (due->is_number_integer()) return due->get<std::int64_t>();
  return std::nullopt;
}

void notify(Core& core, const Item& reminder) {
  const Json* text = member(reminder.data, "text");
  const std::string body = text && text->is_string() ? text->get<std::string>() : "Rappel";
  const std::string title = is_exactly_true(member(reminder.data, "timer")) ? "Minuteur terminé" : "Rappel Oskelt";
  // A notification that cannot be shown is skipped; the reminder is done all the same.
  if (core.fx.notifier) (void)core.fx.notifier->show(title, body);
}

Result<bool> mark_done(Core& core, const Item& reminder) {
  Json data = reminder.data;
  data["done"] = true;
  const std::string device = core.settings.lock()->device_name;
  const auto stored = [&] {
    auto db = core.db.lock();
    return put_item(*db, *core.fx.clock, "reminder", reminder.id, data, false, device);
  }();
  if (!stored) return Error{stored.error()};
  wake_sync(core);
  if (core.fx.events) core.fx.events->emit_event("items-changed", 1);
  return true;
}

}  // namespace

bool reminder_is_due(const Json& data, std::int64_t now) {
  if (is_exactly_true(member(data, "done"))) return false;
  const auto due = due_time(data);
  return due && *due <= now;
}

Result<int> run_reminder_pass(Core& core, ReminderMemory& memory) {
  const std::int64_t now = core.fx.clock->now_ms();
  auto listed = [&] {
    auto db = core.db.lock();
    return list_items(*db, "reminder");
  }();
  if (!listed) return Error{STORE_UNREADABLE + listed.error()};
  int fired = 0;
  std::optional<Error> failure;
  for (const auto& reminder : *listed) {
    if (!reminder_is_due(reminder.data, now)) continue;
    const auto key = std::make_pair(reminder.id, reminder.updated_at);
    const bool notified = memory.contains(key);
    if (!notified) {
      notify(core, reminder);
      ++fired;
    }
    if (auto done = mark_done(core, reminder); !done) {
      // A store that cannot be written would otherwise notify it again at every pass.
      if (!notified) {
        memory.insert(key);
        std::cerr << "rappel " << reminder.id << " : marque « fait » non écrite : " << done.error() << std::endl;
      }
      if (!failure) failure = Error{STORE_UNREADABLE + done.error()};
    } else {
      memory.erase(key);
    }
  }
  if (failure) return *failure;
  return fired;
}

void reminder_loop(Core& core, const ReminderTimings& timings, std::stop_token stop) {
  ReminderMemory memory;
  do {
    (void)run_reminder_pass(core, memory);  // a store that fails is read again at the next pass
  } while (sleep_unless_stopped(stop, timings.period));
}

}  // namespace oskelt
