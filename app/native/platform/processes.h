#pragma once
// Child processes of the external tools (adb, scrcpy). A child starts in the given working
// folder with standard input from nothing and no terminal, in a process group of its own, so
// that ending it also ends whatever it started. Callable from any thread.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace oskelt {

struct ProcessSpec {
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program's own name
  std::filesystem::path working_dir;
  // Added to the program's own environment, replacing a variable of the same name.
  std::vector<std::pair<std::string, std::string>> env;
};

// What a run keeps of each of its streams; the rest is read and dropped, so that a program
// that floods its output neither fills the memory nor holds up the time limit.
inline constexpr std::size_t RUN_OUTPUT_MAX = std::size_t{4} << 20;

// How a run to the end went; out and err are the first RUN_OUTPUT_MAX bytes of each stream.
struct RunOutcome {
  enum class End { exited, timed_out, not_started, wait_failed };
  End end = End::not_started;
  int exit_code = -1;  // exited: the code, or 128 + the signal that ended it
  std::string out, err;
  std::string error;   // not_started, wait_failed: the system's text
};

// A child that keeps running after the call that started it. Dropping the handle leaves the
// child running.
class RunningProcess {
 public:
  virtual ~RunningProcess() = default;
  // Without waiting: nothing while it runs, its exit code once it has ended; an error text when
  // the system cannot tell.
  virtual Result<std::optional<int>> try_wait() = 0;
  // Asks the child and everything it started to end; does not wait for them.
  virtual void terminate() = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs the program to its end, reading its output and error as it writes them (a program
  // that writes more than a pipe holds never blocks). Past `limit` the child and everything
  // it started are killed and the outcome is timed_out.
  virtual RunOutcome run(const ProcessSpec& spec, std::chrono::milliseconds limit) = 0;
  // Starts the program with its output and error appended to the file at `log`, which must
  // exist. The error is the system's text.
  virtual Result<std::unique_ptr<RunningProcess>> start(const ProcessSpec& spec,
                                                        const std::filesystem::path& log) = 0;
};

}  // namespace oskelt
