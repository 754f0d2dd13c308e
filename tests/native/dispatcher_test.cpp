#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "command_table.h"
#include "oskelt_test/call_command.h"
#include "oskelt_test/fakes.h"
#include "oskelt_test/test_core.h"
#include "setup.h"

using namespace oskelt;

namespace {

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { add_core_commands(dispatcher, core); }

  // Calls as the shell does and returns the answer; "not found" when the name is unknown.
  Answer call(const std::string& cmd, const Json& args = Json::object(), bool bytes = false) {
    return test::call_command(dispatcher, cmd, args, bytes).value_or(Answer::fail("not found"));
  }

  test::TestCore d;
  test::FakeClock& clock = d.clock;
  std::shared_ptr<Core> core = d.setup.core;
  test::ThreadPool pool;
  Dispatcher dispatcher{pool};
};

}  // namespace

TEST_F(DispatcherTest, NamesAreMatchedExactly) {
  EXPECT_EQ(call("app_version").text, "\"0.2.2\"");
  for (const char* name : {"Get_settings", "app_version ", "", "x", "app_versio", "a_very_long_unknown_command_name"})
    EXPECT_EQ(call(name).text, "not found") << name;
}

TEST_F(DispatcherTest, DecodingFailuresAnswerBeforeTheBodyRuns) {
  struct Case {
    const char* cmd;
    Json args;
    const char* error;
  } cases[] = {
      {"item_put", {{"id", "x"}, {"data", 1}},
       "invalid args `kind` for command `item_put`: command item_put missing required key kind"},
      {"item_put", {{"kind", "note"}},
       "invalid args `data` for command `item_put`: command item_put missing required key data"},
      {"item_put", {{"kind", 5}, {"data", 1}},
       "invalid args `kind` for command `item_put`: invalid type: integer `5`, expected a string"},
      {"item_put", {{"kind", "note"}, {"id", 7}, {"data", 1}},
       "invalid args `id` for command `item_put`: invalid type: integer `7`, expected a string"},
      {"item_put", {{"kind", "note"}, {"data", 1}, {"deleted", "true"}},
       R"(invalid args `deleted` for command `item_put`: invalid type: string "true", expected a boolean)"},
      {"items_list", {{"kind", Json::array()}},
       "invalid args `kind` for command `items_list`: invalid type: sequence, expected a string"},
      {"items_put", Json::object(),
       "invalid args `items` for command `items_put`: command items_put missing required key items"},
      {"items_put", {{"items", {{"kind", "note"}, {"data", 1}}}},
       "invalid args `items` for command `items_put`: invalid type: map, expected a sequence"},
      // A bad element anywhere refuses the whole list, the good ones before it included.
      {"items_put", {{"items", {{{"kind", "note"}, {"data", 1}}, 5}}},
       "invalid args `items` for command `items_put`: invalid type: integer `5`, expected a map"},
      {"items_put", {{"items", {{{"kind", "note"}, {"data", 1}}, {{"kind", "note"}}}}},
       "invalid args `data` for command `items_put`: command items_put missing required key data"},
      {"items_put", {{"items", {{{"kind", "note"}, {"data", 1}}, {{"kind", "note"}, {"data", 1}, {"deleted", 0}}}}},
       "invalid args `deleted` for command `items_put`: invalid type: integer `0`, expected a boolean"},
  };
  for (const auto& c : cases) {
    Answer a = call(c.cmd, c.args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, c.error);
  }
  EXPECT_EQ(call("items_list", {{"kind", "note"}}).text, "[]");  // nothing was stored

  Answer bytes = call("items_list", Json::object(), /*bytes=*/true);
  EXPECT_EQ(bytes.text,
            "invalid args `kind` for command `items_list`: command items_list expected a value for key kind "
            "but the IPC call used a bytes payload");
}

TEST_F(DispatcherTest, AnArgumentTextThatCannotBeReadIsRefusedAsSuch) {
  for (const char* text : {R"({"kind":"note","data":"a\ud800b"})", R"({"kind":"note")", "", "\xEF\xBB\xBF{}"}) {
    InvokeMessage message;
    message.cmd = "item_put";
    std::optional<Answer> answer;
    message.answer = [&](Answer a) { answer = std::move(a); };
    ASSERT_TRUE(dispatcher.invoke_with_text(std::move(message), text));
    ASSERT_TRUE(answer) << text;
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->text.rfind("unreadable args for command `item_put`: ", 0), 0u) << answer->text;
  }
  EXPECT_EQ(call("items_list", {{"kind", "note"}}).text, "[]");
}

TEST_F(DispatcherTest, ItemPutAndList) {
  Answer put = call("item_put", {{"kind", "note"}, {"id", nullptr}, {"data", {{"b", 1}, {"a", 2}}}, {"extra", 1}});
  ASSERT_TRUE(put.ok) << put.text;
  const Json item = Json::parse(put.text);
  EXPECT_EQ(item["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(item["deleted"], false);
  EXPECT_TRUE(item.contains("device"));
  EXPECT_NE(put.text.find(R"("data":{"a":2,"b":1})"), std::string::npos);

  clock.advance(5);
  EXPECT_TRUE(call("item_put", {{"kind", "note"}, {"id", "n"}, {"data", nullptr}, {"deleted", nullptr}}).ok);
  const Json listed = Json::parse(call("items_list", {{"kind", "note"}}).text);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0]["data"].is_null());
  EXPECT_EQ(listed[0]["id"], "n");
}

TEST_F(DispatcherTest, ItemsPutWritesTheListInOrderAndWakesTheSyncLoopOnce) {
  while (d.setup.sync_wake->wait_for(std::chrono::milliseconds(0)) == WakeResult::woken) {}
  Answer put = call("items_put", {{"items",
                                   {{{"kind", "note"}, {"id", "a"}, {"data", {{"b", 1}, {"a", 2}}}},
                                    {{"kind", "entry"}, {"id", nullptr}, {"data", "x"}, {"deleted", nullptr}},
                                    {{"kind", "note"}, {"id", "a"}, {"data", 3}, {"deleted", true}}}}});
  ASSERT_TRUE(put.ok) << put.text;
  const Json items = Json::parse(put.text);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(put.text.rfind(R"([{"kind":"note","id":"a","data":{"a":2,"b":1},"updated_at":)", 0), 0u) << put.text;
  EXPECT_EQ(items[1]["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(items[2]["updated_at"], items[0]["updated_at"].get<std::int64_t>() + 1);
  EXPECT_EQ(items[2]["deleted"], true);
  for (const Json& item : items) EXPECT_TRUE(item.contains("device"));
  EXPECT_EQ(call("items_list", {{"kind", "note"}}).text, "[]");
  EXPECT_EQ(Json::parse(call("items_list", {{"kind", "entry"}}).text)[0], items[1]);
  EXPECT_EQ(d.setup.sync_wake->wait_for(std::chrono::milliseconds(0)), WakeResult::woken);
  EXPECT_EQ(d.setup.sync_wake->wait_for(std::chrono::milliseconds(0)), WakeResult::timed_out);
  EXPECT_EQ(call("items_put", {{"items", Json::array()}}).text, "[]");

  // The store refusing one element: the answer is item_put's, and nothing of the list is kept.
  sqlite3_exec(core->db.lock()->handle(),
               "CREATE TRIGGER refuse BEFORE INSERT ON items WHEN NEW.id='bad' BEGIN SELECT RAISE(ABORT, 'disque plein'); END",
               nullptr, nullptr, nullptr);
  Answer refused = call("items_put", {{"items",
                                       {{{"kind", "entry"}, {"id", "ok"}, {"data", 1}},
                                        {{"kind", "entry"}, {"id", "bad"}, {"data", 2}}}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "Enregistrement impossible : disque plein");
  EXPECT_EQ(Json::parse(call("items_list", {{"kind", "entry"}}).text).size(), 1u);
}

TEST_F(DispatcherTest, StoreFailuresAnswerInFrench) {
  sqlite3_exec(core->db.lock()->handle(), "DROP TABLE items", nullptr, nullptr, nullptr);
  EXPECT_EQ(call("item_put", {{"kind", "note"}, {"data", 1}}).text, "Enregistrement impossible : no such table: items");
  EXPECT_EQ(call("items_put", {{"items", {{{"kind", "note"}, {"data", 1}}}}}).text,
            "Enregistrement impossible : no such table: items");
  EXPECT_EQ(call("items_list", {{"kind", "note"}}).text, "Base locale illisible : no such table: items");
}

TEST_F(DispatcherTest, PoolCommandsAnswerFromAnotherThread) {
  Dispatcher d(pool);
  const auto main_thread = std::this_thread::get_id();
  d.add("file_icon", Runs::pool, [&](ArgReader& args) {
    const std::string path = args.text("path");
    if (args.failed()) return args.failure();
    if (path == "boom") throw std::runtime_error("icon failed");
    EXPECT_NE(std::this_thread::get_id(), main_thread);
    return Answer::value(Json("icon:" + path));
  }, /*null_when_aborted=*/true);
  d.add("phone_pair", Runs::pool, [](ArgReader&) -> Answer { throw std::runtime_error("adb vanished"); });

  auto run = [&](const std::string& cmd, const Json& args) {
    auto answered = std::make_shared<std::promise<Answer>>();
    EXPECT_TRUE(d.invoke_handler({cmd, args, false, [answered](Answer a) { answered->set_value(std::move(a)); }}));
    return answered->get_future();
  };
  auto first = run("file_icon", {{"path", "/a"}});
  auto second = run("file_icon", {{"path", "boom"}});
  auto third = run("file_icon", Json::object());
  auto fourth = run("phone_pair", Json::object());
  EXPECT_EQ(first.get().text, "\"icon:/a\"");
  EXPECT_EQ(second.get().text, "null");
  EXPECT_EQ(third.get().text, "invalid args `path` for command `file_icon`: command file_icon missing required key path");
  const Answer failed = fourth.get();
  EXPECT_FALSE(failed.ok);
  EXPECT_NE(failed.text.find("failed: adb vanished"), std::string::npos);
}

TEST_F(DispatcherTest, OnlyTableNamesCanBeRegistered) {
  Dispatcher d(pool);
  EXPECT_THROW(d.add("not_a_command", Runs::call, [](ArgReader&) { return Answer::null(); }), std::logic_error);
  EXPECT_THROW(add_version_command(dispatcher), std::logic_error);  // twice
}
