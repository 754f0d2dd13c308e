#include "platform/linux/exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace oskelt {

namespace {

int g_signal_pipe = -1;  // the writing end; set once, before the handler is installed

void on_exit_signal(int signal) {
  const int saved = errno;
  const auto number = static_cast<unsigned char>(signal);
  // A full pipe already holds a request to end: dropping this one loses nothing.
  (void)::write(g_signal_pipe, &number, 1);
  errno = saved;
}

}  // namespace

Result<int> catch_exit_signals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Error{std::strerror(errno)};
  g_signal_pipe = ends[1];
  struct sigaction action {};
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGHUP, SIGINT})
    if (sigaction(s, &action, nullptr) != 0) return Error{std::strerror(errno)};
  return ends[0];
}

int take_exit_signal(int fd) {
  unsigned char number = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &number, 1);
    if (n == 1) return number;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

}  // namespace oskelt
