// Two hand-overs between the blocking pool (a QThreadPool) and the main thread, both in this
// program's code, for the checks of the ThreadSanitizer rules:
//   race_probe race     a pool task and a main-thread slot write one counter with nothing
//                       ordering them: it must be reported under the rules.
//   race_probe ordered  a task reads what its caller wrote before handing it over, on a pool
//                       thread that already exists: the hand-over orders them, so nothing may be
//                       reported.
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/linux/qt/qt_pool.h"

namespace {

int shared_count = 0;

[[gnu::noinline]] void bump_from_pool() { ++shared_count; }
[[gnu::noinline]] void bump_from_slot() { ++shared_count; }

int race(QCoreApplication& app) {
  oskelt::QtPool pool;
  pool.run([] { bump_from_pool(); });
  QTimer::singleShot(0, &app, [&app] {
    bump_from_slot();
    QThreadPool::globalInstance()->waitForDone();
    app.quit();
  });
  return app.exec();
}

// Waits for the task that says it is done.
class Done {
 public:
  void say() {
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
    done_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

int ordered() {
  oskelt::QtPool pool;
  Done done;
  pool.run([&] { done.say(); });  // the pool's thread starts here
  done.wait();
  int given = 0;
  int seen = 0;
  given = 42;  // after the thread exists: only the hand-over orders it before the task
  pool.run([&] {
    seen = given;
    done.say();
  });
  done.wait();
  std::printf("seen %d\n", seen);
  return seen == 42 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "race") == 0) return race(app);
  if (argc == 2 && std::strcmp(argv[1], "ordered") == 0) return ordered();
  std::fprintf(stderr, "usage: %s race|ordered\n", argv[0]);
  return 2;
}
