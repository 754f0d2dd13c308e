#pragma once

#include <chrono>
#include <memory>

#include "platform/processes.h"

namespace oskelt {

// posix_spawn in a new session (so no controlling terminal, and one process group to end
// together), standard input from /dev/null, the output on pipes or in a log file, and no other
// descriptor of the program. Every child is known until it has been reaped, so that the
// program's end can end them all.
class PosixProcesses final : public ProcessRunner {
 public:
  PosixProcesses();
  RunOutcome run(const ProcessSpec& spec, std::chrono::milliseconds limit) override;
  Result<std::unique_ptr<RunningProcess>> start(const ProcessSpec& spec, const std::filesystem::path& log) override;

  // At the program's end: every child not yet reaped and its group are asked to end, given
  // up to `grace` for it, then killed. No child starts afterwards. Blocks for at most `grace`.
  void end_all(std::chrono::milliseconds grace);

  class Children;

 private:
  std::shared_ptr<Children> children_;  // shared with the running processes it handed out
};

}  // namespace oskelt
