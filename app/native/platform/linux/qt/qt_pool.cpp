#include "platform/linux/qt/qt_pool.h"

#include <QThreadPool>

#include <atomic>
#include <cstdint>

namespace oskelt {

namespace {

// Qt hands a task to a thread of its pool through a queue that ThreadSanitizer does not see.
// Each task is released here once built and acquired by the task before it reads anything it
// was given, so that the sanitizer sees the order the queue already guarantees.
std::atomic<std::uint64_t> handed_over{0};

}  // namespace

void QtPool::run(std::function<void()> task) {
  std::function<void()> handed = [task = std::move(task)] {
    (void)handed_over.load(std::memory_order_acquire);
    task();
  };
  handed_over.fetch_add(1, std::memory_order_release);
  QThreadPool::globalInstance()->start(std::move(handed));
}

}  // namespace oskelt
