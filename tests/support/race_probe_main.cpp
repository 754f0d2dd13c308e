// Two hand-overs between the blocking pool (a QThreadPool) and the main thread, both in this
// program's code, for the checks of the ThreadSanitizer rules:
//   race_probe race     a pool task and a main-thread slot write one counter with nothing
//                       ordering them: it must be reported under the rules.
//   race_probe string   a pool task assigns a string while a main-thread slot copies it: the
//                       string's code is compiled into this program, so its copies must be
//                       reported too, though the standard library's own are not checked.
//   race_probe ordered  a task reads what its caller wrote before handing it over, taken by a
//                       pool thread that is busy then: the hand-over orders them, so nothing may
//                       be reported.
//   race_probe posted   a pool task posts to a main-thread slot what it wrote before: the post
//                       orders them, so nothing may be reported.
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/linux/qt/handed.h"
#include "platform/linux/qt/qt_pool.h"

namespace {

int shared_count = 0;

[[gnu::noinline]] void bump_from_pool() { ++shared_count; }
[[gnu::noinline]] void bump_from_slot() { shared_count += 2; }  // unlike the other: not folded into it

// Longer than a string's inner buffer: its bytes live apart and are copied with memcpy.
std::string shared_text(64, 'a');
const std::string other_text(64, 'b');

[[gnu::noinline]] void assign_from_pool() { shared_text = other_text; }
[[gnu::noinline]] void copy_from_slot() {
  const std::string copy = shared_text;
  std::printf("copied %zu\n", copy.size());
}

// `on_pool` runs on the pool while `on_slot` runs on the main thread, nothing ordering them.
int race(QCoreApplication& app, void (*on_pool)(), void (*on_slot)()) {
  oskelt::QtPool pool;
  pool.run([on_pool] { on_pool(); });
  QTimer::singleShot(0, &app, [&app, on_slot] {
    on_slot();
    app.quit();
  });
  return app.exec();
}

int ordered() {
  // One thread, busy when the second task comes: it takes that task from Qt's queue without
  // waiting, so only the pool's own hand-over can show the order.
  oskelt::QtPool pool(1);
  std::atomic<bool> go{false};  // relaxed: orders nothing the sanitizer could see
  pool.run([&] {
    while (!go.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  int given = 0;
  given = 42;
  std::atomic<int> seen{0};
  pool.run([&] { seen.store(given, std::memory_order_relaxed); });
  go.store(true, std::memory_order_relaxed);
  while (seen.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  std::printf("seen %d\n", seen.load(std::memory_order_relaxed));
  return 0;
}

int posted(QCoreApplication& app) {
  oskelt::QtPool pool;
  int given = 0;
  pool.run([&app, &given] {
    given = 42;
    oskelt::post_to(&app, [&app, &given] {
      std::printf("given %d\n", given);
      app.quit();
    });
  });
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "race") == 0) return race(app, bump_from_pool, bump_from_slot);
  if (argc == 2 && std::strcmp(argv[1], "string") == 0) return race(app, assign_from_pool, copy_from_slot);
  if (argc == 2 && std::strcmp(argv[1], "ordered") == 0) return ordered();
  if (argc == 2 && std::strcmp(argv[1], "posted") == 0) return posted(app);
  std::fprintf(stderr, "usage: %s race|string|ordered|posted\n", argv[0]);
  return 2;
}
