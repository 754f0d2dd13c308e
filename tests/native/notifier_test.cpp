// Desktop notifications over D-Bus against a real notification service on a private session
// bus (run through with-session-bus): what reaches the service, and what a missing one gives.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

#include "oskelt_test/child_process.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/qt/dbus_notifier.h"
#include "util/files.h"
#include "util/json.h"

using namespace oskelt;
using namespace std::chrono_literals;

namespace {

int argc = 1;
char name[] = "notifier_test";
char* argv[] = {name, nullptr};
QCoreApplication app(argc, argv);

std::vector<Json> recorded(const std::filesystem::path& file) {
  std::vector<Json> lines;
  const std::string text = read_whole_file(file).value_or("");
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(Json::parse(text.substr(from, end - from)));
  return lines;
}

}  // namespace

TEST(DbusNotifier, FailsWithTheBusErrorWhenNoServiceListens) {
  DbusNotifier notifier;
  auto shown = notifier.show("Rappel Oskelt", "x");
  ASSERT_FALSE(shown);
  EXPECT_FALSE(shown.error().empty());
}

TEST(DbusNotifier, TheServiceReceivesTitleBodyAndWhoSentThem) {
  test::TempDir dir;
  const auto out = dir / "notifications.jsonl";
  test::ChildProcess service({OSKELT_NOTIFY_RECORDER, "--out", out.string()});
  ASSERT_EQ(service.read_line(10s), "ready");

  DbusNotifier notifier;
  ASSERT_TRUE(notifier.show("Rappel Oskelt", "appeler <Jo> & Cie"));
  // The reminder loop calls from its own thread, not Qt's.
  std::thread worker([&] { ASSERT_TRUE(notifier.show("Minuteur terminé", "")); });
  worker.join();

  const auto lines = recorded(out);
  ASSERT_EQ(lines.size(), 2u);
  // A server without body markup gets the text as it is.
  EXPECT_EQ(lines[0], Json::parse(R"({"app":"Oskelt","title":"Rappel Oskelt","body":"appeler <Jo> & Cie",
                                      "icon":"app.oskelt.bar","actions":[],
                                      "hints":{"desktop-entry":"app.oskelt.bar"},"timeout":-1})"));
  EXPECT_EQ(lines[1]["title"], "Minuteur terminé");
  EXPECT_EQ(lines[1]["body"], "");
}

TEST(DbusNotifier, AServerReadingMarkupGetsThePlainTextEscaped) {
  test::TempDir dir;
  const auto out = dir / "notifications.jsonl";
  test::ChildProcess service({OSKELT_NOTIFY_RECORDER, "--out", out.string(), "--caps", "body,body-markup"});
  ASSERT_EQ(service.read_line(10s), "ready");

  DbusNotifier notifier;
  ASSERT_TRUE(notifier.show("Rappel <b>", "<b>payer</b> EDF & GDF &amp; 3 > 2"));
  const auto lines = recorded(out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["body"], "&lt;b&gt;payer&lt;/b&gt; EDF &amp; GDF &amp;amp; 3 &gt; 2");
  EXPECT_EQ(lines[0]["title"], "Rappel <b>") << "the summary is never markup";
}
