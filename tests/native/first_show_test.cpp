// The bar's first show done at start without mapping the window: whichever way the warm-up ends
// (its time up, a real show asked meanwhile, a hide from elsewhere), the window then shows on
// screen as it should. A plain widget on the offscreen platform stands for the bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <string>

#include "shell/first_show.h"

using namespace oskelt;
using namespace std::chrono_literals;

namespace {

int argc = 1;
char name[] = "first_show_test";
char* argv[] = {name, nullptr};

QApplication& app() {
  static const bool platform_set = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  (void)platform_set;
  static QApplication instance(argc, argv);
  return instance;
}

bool mapped(QWidget& window) { return window.windowHandle() && window.windowHandle()->isVisible(); }

// Runs the event loop until the check holds; the limit is only there for a broken build.
bool until(const std::function<bool()>& check) {
  QElapsedTimer clock;
  clock.start();
  while (!check()) {
    if (clock.elapsed() > 30000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace

TEST(FirstShow, WarmsOffScreenThenTheWindowShowsForReal) {
  app();
  struct Case {
    std::string ending;
    std::chrono::milliseconds duration;
    std::function<void(QWidget&, FirstShowWarmUp&)> end;
  } cases[] = {
      {"its time up", 0ms, [](QWidget& w, FirstShowWarmUp&) { EXPECT_TRUE(until([&] { return !w.isVisible(); })); }},
      {"a real show asked meanwhile", 1h, [](QWidget&, FirstShowWarmUp& warm_up) { warm_up.end(); }},
      {"a hide from elsewhere", 1h, [](QWidget& w, FirstShowWarmUp&) { w.hide(); }},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.resize(200, 100);
    FirstShowWarmUp warm_up(window, c.duration);
    warm_up.start();
    EXPECT_TRUE(window.isVisible()) << c.ending;  // shown as far as the widgets know
    EXPECT_FALSE(mapped(window)) << c.ending;     // and nothing on screen

    c.end(window, warm_up);
    EXPECT_FALSE(window.isVisible()) << c.ending;
    window.show();
    EXPECT_TRUE(mapped(window)) << c.ending;

    window.hide();
    warm_up.start();  // once per run: a page loaded again does not warm anew
    EXPECT_FALSE(window.isVisible()) << c.ending;
  }
}
