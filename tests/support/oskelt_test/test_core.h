#pragma once
// A Core built as the set-up step builds it, in a temporary folder, with recording fakes for
// every facility: the clock stands still until moved, events, notifications, the clipboard,
// hotkeys and autostart are recorded, Documents is a folder inside the temporary one.

#include <memory>
#include <string>

#include "oskelt_test/fakes.h"
#include "platform/linux/os_random.h"
#include "platform/linux/posix_processes.h"
#include "setup.h"

namespace oskelt::test {

class TestCore {
 public:
  TestCore();
  TestCore(const TestCore&) = delete;

  Core& core() { return *setup.core; }
  // Custom server mode with this address and token, and a device name.
  void use_server(const std::string& url, const std::string& token, const std::string& device = "PC-test");
  // A local write as item_put makes it, stamped by the fake clock.
  Item put(const std::string& kind, const std::string& id, const Json& data, bool deleted = false);
  std::optional<Item> get(const std::string& kind, const std::string& id);
  std::int64_t pending();
  std::int64_t stored_cursor();

  TempDir dir;
  FakeClock clock;
  RecordingEvents events;
  OsRandom random;
  MemoryCredentials credentials;
  TokenKeeper tokens{credentials};
  RecordingNotifier notifier;
  MemoryClipboard clipboard;
  FixedUserDirs user_dirs{dir / "Documents"};
  FakeShortcuts shortcuts;
  FakeAutostart autostart;
  PosixProcesses processes;
  CoreSetup setup;
};

}  // namespace oskelt::test
