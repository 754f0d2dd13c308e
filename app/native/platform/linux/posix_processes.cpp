#include "platform/linux/posix_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace oskelt {

namespace {

using Clock = std::chrono::steady_clock;
// How often a run looks whether the child has ended when the system cannot tell it at once (no
// pidfd): its pipes may stay open after it, held by something it started.
constexpr std::chrono::milliseconds kPollSlice{10};

std::string system_text(int error) { return std::strerror(error); }

// The program's environment with the additions, each replacing a variable of its name.
std::vector<std::string> environment_with(const ProcessSpec& spec) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& [name, value] : spec.env) replaced |= entry.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : spec.env) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts the child with `out` and `err` as its standard output and error. The error number
// of a failed start, or 0.
int spawn(const ProcessSpec& spec, int out, int err, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (!spec.working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.working_dir.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv{spec.program.string()};
  argv.insert(argv.end(), spec.args.begin(), spec.args.end());
  std::vector<std::string> env = environment_with(spec);
  auto argv_p = pointers(argv);
  auto env_p = pointers(env);
  const int rc = posix_spawn(&pid, spec.program.c_str(), &actions, &attr, argv_p.data(), env_p.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Reads what the pipe holds now into `into`; false once the pipe has ended (or failed).
bool read_available(int fd, std::string& into) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      into.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class PosixRunningProcess final : public RunningProcess {
 public:
  explicit PosixRunningProcess(pid_t pid) : pid_(pid) {}
  ~PosixRunningProcess() override {
    // Reaps a child that has already ended; one still running is left alone.
    if (!code_) waitpid(pid_, nullptr, WNOHANG);
  }

  Result<std::optional<int>> try_wait() override {
    if (code_) return code_;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r < 0) return Error{system_text(errno)};
    if (r == 0) return std::optional<int>{};
    code_ = exit_code_of(status);
    return code_;
  }

  void terminate() override {
    if (!code_) kill(-pid_, SIGTERM);
  }

 private:
  pid_t pid_;
  std::optional<int> code_;
};

}  // namespace

RunOutcome PosixProcesses::run(const ProcessSpec& spec, std::chrono::milliseconds limit) {
  RunOutcome outcome;
  const auto not_started = [&outcome](int error) {
    outcome.error = system_text(error);
    return outcome;
  };
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return not_started(errno);
  Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return not_started(errno);
  Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

  pid_t pid = -1;
  if (const int rc = spawn(spec, out_write.get(), err_write.get(), pid); rc != 0) return not_started(rc);
  out_write.reset();
  err_write.reset();
  fcntl(out_read.get(), F_SETFL, O_NONBLOCK);
  fcntl(err_read.get(), F_SETFL, O_NONBLOCK);

  // Readable once the child has ended.
  Fd ended_fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  const auto deadline = Clock::now() + limit;
  bool out_open = true, err_open = true;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended < 0 && errno != EINTR) {
      outcome.end = RunOutcome::End::wait_failed;
      outcome.error = system_text(errno);
      return outcome;
    }
    if (ended == pid) {
      // Whatever the child wrote before it ended is in the pipes now.
      if (out_open) read_available(out_read.get(), outcome.out);
      if (err_open) read_available(err_read.get(), outcome.err);
      outcome.end = RunOutcome::End::exited;
      outcome.exit_code = exit_code_of(status);
      return outcome;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      outcome.end = RunOutcome::End::timed_out;
      return outcome;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (out_open) fds[n++] = {out_read.get(), POLLIN, 0};
    if (err_open) fds[n++] = {err_read.get(), POLLIN, 0};
    if (ended_fd.get() >= 0) fds[n++] = {ended_fd.get(), POLLIN, 0};
    poll(fds, n, static_cast<int>((ended_fd.get() >= 0 ? left : std::min(left, kPollSlice)).count()));
    if (out_open) out_open = read_available(out_read.get(), outcome.out);
    if (err_open) err_open = read_available(err_read.get(), outcome.err);
  }
}

Result<std::unique_ptr<RunningProcess>> PosixProcesses::start(const ProcessSpec& spec,
                                                              const std::filesystem::path& log) {
  Fd file(::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (file.get() < 0) return Error{system_text(errno)};
  pid_t pid = -1;
  if (const int rc = spawn(spec, file.get(), file.get(), pid); rc != 0) return Error{system_text(rc)};
  return std::unique_ptr<RunningProcess>(std::make_unique<PosixRunningProcess>(pid));
}

}  // namespace oskelt
