#include <gtest/gtest.h>

#include <future>

#include "commands/command_table.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/os_random.h"
#include "setup.h"

using namespace oskelt;

namespace {

class SettingsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Facilities fx{&events, &clock, &random, &tokens};
    fx.shortcuts = &shortcuts;
    fx.autostart = &autostart;
    auto setup = build_core(dir.path(), dir.path(), fx);
    ASSERT_TRUE(setup.ok());
    core = setup->core;
    add_core_commands(dispatcher, core);
  }

  Answer call(const std::string& cmd, const Json& args = Json::object()) {
    std::promise<Answer> answered;
    InvokeMessage m{cmd, args, false, [&](Answer a) { answered.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatcher.invoke_handler(std::move(m))) << cmd;
    return answered.get_future().get();
  }

  test::TempDir dir;
  test::RecordingEvents events;
  test::FakeClock clock;
  OsRandom random;
  test::MemoryCredentials credentials;
  TokenKeeper tokens{credentials};
  test::FakeShortcuts shortcuts;
  test::FakeAutostart autostart;
  test::ThreadPool pool;
  Dispatcher dispatcher{pool};
  std::shared_ptr<Core> core;
};

}  // namespace

TEST_F(SettingsCommandsTest, GetSettingsWritesTheViewCompactInOrder) {
  {
    auto s = core->settings.lock();
    s->device_name = "poste";
    s->token = "tok";
    s->extra_folders = {"/a", "/b"};
  }
  const std::string expected =
      R"({"settings":{"server_mode":"default","server_url":"","token":"tok","device_name":"poste","hotkey":"Alt+Space",)"
      R"("theme":{"mode":"system","accent":"#F2A65A","base":"dark","round":true},"extra_folders":["/a","/b"],)"
      R"("dictation_model":"base","dictation_lang":"fr","phone_paired":false,"phone_addr":"","phone_audio":true,)"
      R"("phone_screen_off":false},"autostart":false,"hotkey_error":null,"index_count":0,"indexing":false})";
  Answer a = call("get_settings");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.text, expected);
}

TEST_F(SettingsCommandsTest, GetSettingsShowsAutostartHotkeyErrorAndIndex) {
  autostart.enabled = true;
  *core->hotkey_error.lock() = "Raccourci « Alt+Space » indisponible : pris";
  {
    auto index = core->index.write();
    for (const char* name : {"a", "b", "c"}) index->add(FileIndex::kNoDir, name, name, 0, EntryKind::app);
  }
  core->indexing = true;
  Json view = Json::parse(call("get_settings").text);
  EXPECT_EQ(view["autostart"], true);
  EXPECT_EQ(view["hotkey_error"], "Raccourci « Alt+Space » indisponible : pris");
  EXPECT_EQ(view["index_count"], 3);
  EXPECT_EQ(view["indexing"], true);

  autostart.failing = true;  // a failed query reads as false
  EXPECT_EQ(Json::parse(call("get_settings").text)["autostart"], false);
}
