#include "shell/bar_control.h"

#include <QSocketNotifier>

#include "platform/linux/exit_signals.h"
#include "shell/shell.h"

namespace oskelt {

Result<bool> quit_on_exit_signals(Shell& shell) {
  auto fd = catch_exit_signals();
  if (!fd) return Error{"signaux de fin : " + fd.error()};
  auto* notifier = new QSocketNotifier(*fd, QSocketNotifier::Read, shell.app);
  QObject::connect(notifier, &QSocketNotifier::activated, shell.app, [&shell, fd = *fd] {
    if (take_exit_signal(fd)) quit_app(shell);
  });
  return true;
}

}  // namespace oskelt
