#pragma once

#include "platform/processes.h"

namespace oskelt {

// posix_spawn in a new session (so no controlling terminal, and one process group to end
// together), standard input from /dev/null, the output on pipes or in a log file.
class PosixProcesses final : public ProcessRunner {
 public:
  RunOutcome run(const ProcessSpec& spec, std::chrono::milliseconds limit) override;
  Result<std::unique_ptr<RunningProcess>> start(const ProcessSpec& spec, const std::filesystem::path& log) override;
};

}  // namespace oskelt
