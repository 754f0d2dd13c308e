#pragma once
// Work handed to another thread through Qt: posted to a Qt object's thread or given to the
// blocking pool. Qt queues it under locks ThreadSanitizer does not see (futexes in an
// uninstrumented library), so the sanitizer would take every such hand-over for a race. The
// work is released once built and acquired before it runs or goes, and waited-for work the other
// way round: the sanitizer then sees the order Qt already guarantees, and only that order.

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <utility>

namespace oskelt {

template <class F>
class Handed {
 public:
  explicit Handed(F work) : work_(std::move(work)) { release(); }
  // Qt and std::function move or copy the work into their own storage: each copy is released
  // once complete, after every write the receiving thread will read.
  Handed(Handed&& other) : work_(std::move(other.work_)) { release(); }
  Handed(const Handed& other) : work_(other.work_) { release(); }
  Handed& operator=(const Handed&) = delete;
  // Destroyed by either thread: after the run (a waiting caller frees what the work read), or
  // without one (its receiver went first).
  ~Handed() { acquire(); }

  void operator()() {
    acquire();
    work_();
    release();
  }

 private:
  void release() { seen_.store(true, std::memory_order_release); }
  void acquire() const { (void)seen_.load(std::memory_order_acquire); }

  F work_;
  std::atomic<bool> seen_{false};
};

// Queues `work` to run on `context`'s thread (Qt::AutoConnection: at once when already there).
template <class F>
void post_to(QObject* context, F work, Qt::ConnectionType type = Qt::QueuedConnection) {
  QMetaObject::invokeMethod(context, Handed<F>(std::move(work)), type);
}

// Runs `work` on `context`'s thread and waits until it has run; false when Qt could not hand it
// over (no event loop to take it). The caller must not be on that thread.
template <class F>
bool run_and_wait(QObject* context, F work) {
  std::atomic<bool> ran{false};
  const bool handed = QMetaObject::invokeMethod(
      context,
      Handed([&] {
        work();
        ran.store(true, std::memory_order_release);
      }),
      Qt::BlockingQueuedConnection);
  return ran.load(std::memory_order_acquire) && handed;
}

}  // namespace oskelt
