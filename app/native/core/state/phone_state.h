#pragma once
// The phone's part of Core: the tools folder, the mirroring window that is open, the lock
// that keeps pairing and the search for the phone from running adb at the same time, and the
// one that keeps two installations of the tools apart.
// `adb_lock` spans whole adb runs; `mirror_child` is taken briefly (after `settings` when
// both are held). phone_forget and the exit hook run adb without `adb_lock`.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/processes.h"
#include "state/tools_release.h"
#include "util/guarded.h"

namespace oskelt {

// The waits and sizes of the phone subsystem; the defaults are the program's, tests shorten them.
struct PhoneLimits {
  std::chrono::milliseconds listing_limit{20000};
  std::chrono::milliseconds download_limit{300000};
  std::chrono::milliseconds progress_every{300};  // download progress at most this often
  std::chrono::milliseconds search_deadline{8000};
  std::chrono::milliseconds search_pause{700};    // between two passes of the search
  std::chrono::milliseconds watch{2500};          // how long a new mirroring window is watched
  std::chrono::milliseconds watch_poll{100};
  // The archive is held whole in memory, far below this; a bigger one is refused.
  std::size_t archive_max = std::size_t{256} << 20;
};

struct PhoneState {
  std::filesystem::path tools_dir;  // never changes
  // The mirroring tool still running when its watch ended; it may have ended since.
  Guarded<std::unique_ptr<RunningProcess>> mirror_child;
  std::mutex adb_lock;
  // One installation of the tools at a time: they would share the temporary folder.
  std::mutex tools_lock;

  // Fixed at set-up.
  ProcessRunner* processes = nullptr;
  ToolsRelease release = default_tools_release();
  PhoneLimits limits;
};

}  // namespace oskelt
