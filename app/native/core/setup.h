#pragma once
// Builds the application state as the start-up does: settings loaded (defaults, migration,
// token from the credential store), the store opened, settings.json written back. The caller
// starts the worker threads and keeps the receiving end of the sync wake-up channel for the
// sync loop.

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "reminders/reminder_loop.h"
#include "state/core.h"
#include "sync/sync_loop.h"
#include "util/result.h"

namespace oskelt {

struct CoreSetup {
  std::shared_ptr<Core> core;
  std::shared_ptr<WakeReceiver> sync_wake;
};

// Fails with "base locale : " and the database's text when the store cannot be opened.
Result<CoreSetup> build_core(const std::filesystem::path& config_dir, const std::filesystem::path& data_dir,
                             const Facilities& facilities);

// The waits of the worker threads; the defaults are the program's, tests shorten them.
struct WorkerTimings {
  SyncTimings sync;
  ReminderTimings reminder;
};

// The worker threads started at set-up. Destroying it stops them: the sync loop's channel is
// closed (wake-ups sent afterwards are ignored, items stay dirty), a round in flight is
// aborted, and every thread is joined. The program keeps it for its whole run.
class Workers {
 public:
  Workers() = default;
  explicit Workers(std::shared_ptr<Core> core) : core_(std::move(core)) {}
  Workers(Workers&&) = default;
  Workers& operator=(Workers&&) = default;
  ~Workers();

  void add(std::jthread thread) { threads_.push_back(std::move(thread)); }

 private:
  std::shared_ptr<Core> core_;
  std::vector<std::jthread> threads_;
};

// Starts, in this order, the sync loop and the reminder loop, each with its own reference to
// Core (the sync loop also owns the receiving end of the wake-up channel).
Workers start_workers(const CoreSetup& setup, const WorkerTimings& timings = {});

}  // namespace oskelt
