#pragma once
// A child process for tests, with its standard input and output on pipes. Ending the object
// closes its input, then kills it (SIGTERM) if it has not left within a second, and reaps it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace oskelt::test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;

  bool write_line(const std::string& line);
  // The next line of its output without the line feed, or nothing once `limit` has passed or
  // the output has ended.
  std::optional<std::string> read_line(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace oskelt::test
