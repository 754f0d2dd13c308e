#pragma once
// Builds the application state as the start-up does: settings loaded (defaults, migration,
// token from the credential store), the store opened, settings.json written back. The caller
// starts the worker threads and keeps the receiving end of the sync wake-up channel for the
// sync loop.

#include <filesystem>
#include <memory>

#include "core.h"
#include "util/result.h"

namespace oskelt {

struct CoreSetup {
  std::shared_ptr<Core> core;
  std::shared_ptr<WakeReceiver> sync_wake;
};

inline constexpr const char* kAppId = "app.oskelt.bar";

// Fails with "base locale : " and the database's text when the store cannot be opened.
Result<CoreSetup> build_core(const std::filesystem::path& config_dir, const std::filesystem::path& data_dir,
                             const Facilities& facilities);

}  // namespace oskelt
