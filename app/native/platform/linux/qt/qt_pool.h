#pragma once
// The blocking pool of the program: a Qt thread pool of its own. Not Qt's global pool, which Qt
// itself uses for work that the GUI thread then waits for (a large picture converted in parts):
// a task here may wait for the GUI thread (icons are painted there), and with both on the same
// threads each would wait for the other until the task gave up.

#include <QThread>
#include <QThreadPool>

#include "platform/executor.h"

namespace oskelt {

class QtPool final : public Executor {
 public:
  explicit QtPool(int max_threads = QThread::idealThreadCount()) { threads_.setMaxThreadCount(max_threads); }
  void run(std::function<void()> task) override;

 private:
  QThreadPool threads_;
};

}  // namespace oskelt
