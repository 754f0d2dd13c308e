#pragma once
// A disk that fills up on demand, under the real SQLite file: a VFS over the system's one that
// answers SQLITE_FULL to every write while `full` is set, as a full disk does. Installed as
// the default VFS for the whole test program by the first FailingDisk; stores opened after it
// use it. Reads always work.

#include <atomic>

namespace oskelt::test {

class FailingDisk {
 public:
  FailingDisk();   // installs the VFS (once per program) and starts with room
  ~FailingDisk();  // room again
  FailingDisk(const FailingDisk&) = delete;

  void set_full(bool full);
};

}  // namespace oskelt::test
