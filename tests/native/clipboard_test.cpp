// The clipboard commands through QClipboard in a real Qt GUI application (offscreen platform):
// text written and read back, from the GUI thread and from another one, and a clipboard that
// holds only an image.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <future>

#include "command_table.h"
#include "oskelt_test/test_core.h"
#include "platform/linux/qt/qt_clipboard.h"

using namespace oskelt;
using namespace std::chrono_literals;

namespace {

int argc = 1;
char name[] = "clipboard_test";
char* argv[] = {name, nullptr};

QGuiApplication& app() {
  static const bool platform_set = setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
  (void)platform_set;
  static QGuiApplication instance(argc, argv);
  return instance;
}

Answer call(Dispatcher& dispatcher, const char* cmd, Json args = Json::object()) {
  Answer answer;
  InvokeMessage m;
  m.cmd = cmd;
  m.args = std::move(args);
  m.answer = [&](Answer a) { answer = a; };
  EXPECT_TRUE(dispatcher.invoke_handler(std::move(m)));
  return answer;
}

}  // namespace

TEST(QtClipboard, CommandsWriteAndReadTheSystemClipboard) {
  app();
  test::TestCore d;
  QtClipboard clipboard;
  d.core().fx.clipboard = &clipboard;
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, d.setup.core);

  EXPECT_EQ(call(dispatcher, "copy_text", {{"text", "demain 9h — café"}}).text, "null");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "demain 9h — café");
  EXPECT_EQ(call(dispatcher, "read_clipboard").text, "\"demain 9h — café\"");

  QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_EQ(call(dispatcher, "read_clipboard").text, "\"\"");
  EXPECT_FALSE(call(dispatcher, "copy_text", {{"text", 3}}).ok);
}

TEST(QtClipboard, CallsFromAnotherThreadRunOnTheGuiThread) {
  app();
  QtClipboard clipboard;
  auto done = std::async(std::launch::async, [&] {
    auto written = clipboard.write_text("depuis un fil");
    auto read = clipboard.read_text();
    return written && read ? *read : std::string("failed");
  });
  while (done.wait_for(0ms) != std::future_status::ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(done.get(), "depuis un fil");
}

TEST(QtClipboard, WithoutAGuiApplicationEveryCallFails) {
  // A fresh process: this one has its application for the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QtClipboard clipboard;
        std::exit(!clipboard.write_text("x") && !clipboard.read_text() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
