// The reminder loop: which reminders are due, what the notification says, and how a fired one
// is marked done, synchronised and announced.
#include <gtest/gtest.h>

#include "oskelt_test/failing_disk.h"
#include "oskelt_test/test_core.h"
#include "reminders/reminder_loop.h"

using namespace oskelt;
using namespace std::chrono_literals;
using test::TestCore;

namespace {

Json reminder(const std::string& text, Json due_at, Json extra = Json::object()) {
  Json data = extra;
  data["text"] = text;
  data["due_at"] = due_at;
  if (!data.contains("done")) data["done"] = false;
  return data;
}

}  // namespace

TEST(Reminders, ADueReminderFiresOnceAndIsMarkedDone) {
  TestCore d;
  ReminderMemory memory;
  const std::int64_t now = d.clock.now_ms();
  const Item before = d.put("reminder", "r", reminder("appeler le garage", now - 1000, {{"list", "perso"}}));
  (void)d.setup.sync_wake->drain();
  d.clock.advance(1);

  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 1);
  const auto shown = d.notifier.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Rappel Oskelt");
  EXPECT_EQ(shown[0].body, "appeler le garage");
  const auto after = d.get("reminder", "r");
  EXPECT_EQ(after->data, reminder("appeler le garage", now - 1000, {{"list", "perso"}, {"done", true}}));
  EXPECT_GT(after->updated_at, before.updated_at);
  EXPECT_EQ(d.pending(), 1);
  EXPECT_EQ(d.setup.sync_wake->drain(), WakeResult::woken);
  ASSERT_EQ(d.events.named("items-changed").size(), 1u);
  EXPECT_EQ(d.events.named("items-changed")[0].payload, 1);

  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 0);
  EXPECT_EQ(d.notifier.shown().size(), 1u);
}

TEST(Reminders, TitleAndBodyFollowTheData) {
  struct Case {
    Json data;
    const char* title;
    const char* body;
  };
  const Case cases[] = {
      {{{"text", "pâtes"}, {"timer", true}}, "Minuteur terminé", "pâtes"},
      {{{"text", "x"}, {"timer", "true"}}, "Rappel Oskelt", "x"},
      {Json::object(), "Rappel Oskelt", "Rappel"},
      {{{"text", 12}}, "Rappel Oskelt", "Rappel"},
      {{{"text", ""}}, "Rappel Oskelt", ""},
      {{{"text", "a"}, {"done", "true"}}, "Rappel Oskelt", "a"},
      {{{"text", "b"}, {"done", 1}}, "Rappel Oskelt", "b"},
      {{{"text", "c"}, {"done", nullptr}}, "Rappel Oskelt", "c"},
  };
  for (const auto& c : cases) {
    TestCore d;
    ReminderMemory memory;
    Json data = c.data;
    data["due_at"] = d.clock.now_ms();
    d.put("reminder", "r", data);
    ASSERT_EQ(run_reminder_pass(d.core(), memory).value(), 1) << c.data;
    EXPECT_EQ(d.notifier.shown()[0].title, c.title);
    EXPECT_EQ(d.notifier.shown()[0].body, c.body);
    EXPECT_EQ(d.get("reminder", "r")->data["done"], true);
  }
}

TEST(Reminders, UnusableOrFinishedRemindersNeverFire) {
  TestCore d;
  ReminderMemory memory;
  const std::int64_t now = d.clock.now_ms();
  const Json never[] = {
      {{"due_at", static_cast<double>(now) - 0.5}},
      {{"due_at", 1e3}},
      {{"due_at", std::to_string(now - 10)}},
      {{"due_at", std::uint64_t{9'223'372'036'854'775'808ull}}},
      {{"due_at", nullptr}},
      Json::object(),
      {{"due_at", now - 10}, {"done", true}},
      Json::array({now - 10}),
      "texte",
  };
  int i = 0;
  for (const auto& data : never) d.put("reminder", "never" + std::to_string(i++), data);
  d.put("reminder", "tombstone", {{"due_at", now - 10}, {"text", "supprimé"}}, /*deleted=*/true);
  d.put("note", "not-a-reminder", {{"due_at", now - 10}});
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 0);
  EXPECT_TRUE(d.notifier.shown().empty());
  EXPECT_TRUE(d.events.named("items-changed").empty());
}

TEST(Reminders, DueInTheFutureFiresAtTheFirstPassAfterItsTime) {
  TestCore d;
  ReminderMemory memory;
  d.put("reminder", "soon", reminder("bientôt", d.clock.now_ms() + 10'000));
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 0);
  d.clock.advance(9'999);
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 0);
  d.clock.advance(1);
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 1);
}

TEST(Reminders, SeveralDueFireNewestFirstEachWithItsOwnEvent) {
  TestCore d;
  ReminderMemory memory;
  const std::int64_t due = d.clock.now_ms() - 5;
  for (const char* name : {"ancien", "moyen", "récent"}) {
    d.put("reminder", name, reminder(name, due));
    d.clock.advance(10);
  }
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 3);
  const auto shown = d.notifier.shown();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].body, "récent");
  EXPECT_EQ(shown[1].body, "moyen");
  EXPECT_EQ(shown[2].body, "ancien");
  EXPECT_EQ(d.events.named("items-changed").size(), 3u);
}

TEST(Reminders, AFailedNotificationStillCompletesTheReminder) {
  TestCore d;
  ReminderMemory memory;
  d.notifier.fail = true;
  d.put("reminder", "r", reminder("x", d.clock.now_ms()));
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 1);
  EXPECT_EQ(d.get("reminder", "r")->data["done"], true);
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 0);
}

TEST(Reminders, AReminderThatCannotBeMarkedDoneIsNotifiedOnceAndMarkedWhenTheDiskHasRoom) {
  test::FailingDisk disk;  // before the device, whose store then writes through it
  TestCore d;
  ReminderMemory memory;
  d.put("reminder", "r", reminder("x", d.clock.now_ms()));
  d.clock.advance(10);
  d.put("reminder", "s", reminder("y", d.clock.now_ms()));
  disk.set_full(true);
  testing::internal::CaptureStderr();
  for (int pass = 0; pass < 3; ++pass) {
    auto failed = run_reminder_pass(d.core(), memory);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Base locale illisible : database or disk is full");
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "rappel s : marque « fait » non écrite : database or disk is full\n"
                 "rappel r : marque « fait » non écrite : database or disk is full\n");
  EXPECT_EQ(d.notifier.shown().size(), 2u);
  EXPECT_TRUE(d.events.named("items-changed").empty());

  disk.set_full(false);
  EXPECT_EQ(run_reminder_pass(d.core(), memory).value(), 0);
  EXPECT_EQ(d.get("reminder", "r")->data["done"], true);
  EXPECT_EQ(d.get("reminder", "s")->data["done"], true);
  EXPECT_EQ(d.notifier.shown().size(), 2u);
  EXPECT_EQ(d.events.named("items-changed").size(), 2u);
  EXPECT_TRUE(memory.empty());
}

TEST(Reminders, TheLoopPassesAgainAfterEachPeriod) {
  TestCore d;
  WorkerTimings timings;
  timings.reminder.period = 20ms;
  auto workers = start_workers(d.setup, timings);
  d.put("reminder", "later", reminder("plus tard", d.clock.now_ms() + 1'000));
  std::this_thread::sleep_for(60ms);
  EXPECT_TRUE(d.notifier.shown().empty());
  d.clock.advance(1'000);
  ASSERT_TRUE(d.events.wait_for("items-changed", 1, 60s));
  EXPECT_EQ(d.notifier.shown().at(0).body, "plus tard");
}
