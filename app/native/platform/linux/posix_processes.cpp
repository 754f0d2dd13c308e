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
#include <mutex>
#include <set>

extern char** environ;

namespace oskelt {

namespace {

using Clock = std::chrono::steady_clock;
// How often a run looks whether the child has ended when the system cannot tell it at once (no
// pidfd): its pipes may stay open after it, held by something it started.
constexpr std::chrono::milliseconds POLL_SLICE{10};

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
int spawn_child(const ProcessSpec& spec, int out, int err, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  // Nothing else of the program: a descriptor a library left inheritable (the web engine's
  // channels and shared memory, a listening socket) would be held by whatever the child leaves
  // running, adb's server for one, long after the program has ended.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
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

// At most this much is read from a pipe before the caller looks at its clock again; as much as
// a pipe can hold, so one read empties the pipe of a child that has ended.
constexpr std::size_t READ_BURST = std::size_t{1} << 20;

// Reads what the pipe holds now, keeping what fits under RUN_OUTPUT_MAX in `into`; false once
// the pipe has ended (or failed).
bool read_available(int fd, std::string& into) {
  char chunk[65536];
  for (std::size_t read = 0; read < READ_BURST;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      const auto got = static_cast<std::size_t>(n);
      into.append(chunk, std::min(got, RUN_OUTPUT_MAX - into.size()));
      read += got;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && errno == EAGAIN;
  }
  return true;
}

// Whether the child has ended, without reaping it.
bool has_ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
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

}  // namespace

// The children not yet reaped. A child is reaped only under the lock and forgotten at once, so
// that its pid, which the system may give to another process from then on, is never signalled.
class PosixProcesses::Children {
 public:
  // Starts the child with `out` and `err` as its standard output and error.
  Result<pid_t> spawn(const ProcessSpec& spec, int out, int err) {
    std::lock_guard lock(mutex_);
    if (closed_) return Error{"le programme se ferme"};
    pid_t pid = -1;
    if (const int rc = spawn_child(spec, out, err, pid); rc != 0) return Error{system_text(rc)};
    live_.insert(pid);
    return pid;
  }

  // waitpid, forgetting the child once it is reaped.
  pid_t reap(pid_t pid, int* status, int options) {
    pid_t r;
    int error;
    {
      std::lock_guard lock(mutex_);
      r = waitpid(pid, status, options);
      error = errno;
      if (r == pid) live_.erase(pid);
    }
    errno = error;
    return r;
  }

  // Waits until the child has ended, then reaps it. The lock is not held while it waits.
  void reap_when_ended(pid_t pid) {
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    reap(pid, nullptr, 0);
  }

  void end_all(std::chrono::milliseconds grace) {
    std::lock_guard lock(mutex_);  // held throughout: nothing is reaped meanwhile
    closed_ = true;
    for (pid_t pid : live_) kill(-pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    for (;;) {
      std::vector<pollfd> waiting;
      bool blind = false;  // a child whose end cannot be waited for: look again soon
      for (pid_t pid : live_) {
        if (has_ended(pid)) continue;
        const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) waiting.push_back({fd, POLLIN, 0});
        else blind = true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if ((waiting.empty() && !blind) || left.count() <= 0) {
        for (const pollfd& p : waiting) ::close(p.fd);
        break;
      }
      poll(waiting.data(), waiting.size(), static_cast<int>((blind ? std::min(left, POLL_SLICE) : left).count()));
      for (const pollfd& p : waiting) ::close(p.fd);
    }
    // Whatever is left of each group, the leader's own children included.
    for (pid_t pid : live_) kill(-pid, SIGKILL);
  }

 private:
  std::mutex mutex_;
  std::set<pid_t> live_;
  bool closed_ = false;
};

namespace {

class PosixRunningProcess final : public RunningProcess {
 public:
  PosixRunningProcess(std::shared_ptr<PosixProcesses::Children> children, pid_t pid)
      : children_(std::move(children)), pid_(pid) {}
  ~PosixRunningProcess() override {
    // Reaps a child that has already ended; one still running is left alone.
    if (!code_) children_->reap(pid_, nullptr, WNOHANG);
  }

  Result<std::optional<int>> try_wait() override {
    if (code_) return code_;
    int status = 0;
    const pid_t r = children_->reap(pid_, &status, WNOHANG);
    if (r < 0) return Error{system_text(errno)};
    if (r == 0) return std::optional<int>{};
    code_ = exit_code_of(status);
    return code_;
  }

  void terminate() override {
    if (!code_) kill(-pid_, SIGTERM);
  }

 private:
  std::shared_ptr<PosixProcesses::Children> children_;
  pid_t pid_;
  std::optional<int> code_;
};

}  // namespace

PosixProcesses::PosixProcesses() : children_(std::make_shared<Children>()) {}

void PosixProcesses::end_all(std::chrono::milliseconds grace) { children_->end_all(grace); }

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

  auto spawned = children_->spawn(spec, out_write.get(), err_write.get());
  if (!spawned) {
    outcome.error = spawned.error();
    return outcome;
  }
  const pid_t pid = *spawned;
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
    const pid_t ended = children_->reap(pid, &status, WNOHANG);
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
      children_->reap_when_ended(pid);
      outcome.end = RunOutcome::End::timed_out;
      return outcome;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (out_open) fds[n++] = {out_read.get(), POLLIN, 0};
    if (err_open) fds[n++] = {err_read.get(), POLLIN, 0};
    if (ended_fd.get() >= 0) fds[n++] = {ended_fd.get(), POLLIN, 0};
    poll(fds, n, static_cast<int>((ended_fd.get() >= 0 ? left : std::min(left, POLL_SLICE)).count()));
    if (out_open) out_open = read_available(out_read.get(), outcome.out);
    if (err_open) err_open = read_available(err_read.get(), outcome.err);
  }
}

Result<std::unique_ptr<RunningProcess>> PosixProcesses::start(const ProcessSpec& spec,
                                                              const std::filesystem::path& log) {
  Fd file(::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (file.get() < 0) return Error{system_text(errno)};
  auto pid = children_->spawn(spec, file.get(), file.get());
  if (!pid) return Error{pid.error()};
  return std::unique_ptr<RunningProcess>(std::make_unique<PosixRunningProcess>(children_, *pid));
}

}  // namespace oskelt
