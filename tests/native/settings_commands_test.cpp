#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "bar/hotkey_text.h"
#include "command_table.h"
#include "oskelt_test/call_command.h"
#include "oskelt_test/fakes.h"
#include "oskelt_test/test_core.h"
#include "setup.h"
#include "sync/sync_store.h"
#include "util/files.h"

using namespace oskelt;

namespace {

class SettingsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    add_core_commands(dispatcher, core);
    ASSERT_TRUE(apply_registered("Alt+Space"));
    ASSERT_TRUE(write_cursor(*core->db.lock(), 42).ok());
  }

  // The start-up registration, as set-up makes it.
  bool apply_registered(const std::string& hotkey) {
    shortcuts.unregister_all();
    return shortcuts.register_shortcut(*parse_shortcut(hotkey)).ok();
  }

  Answer save(const Json& settings, bool autostart_wish = false) {
    (void)wake->drain();
    return call("save_settings", {{"settings", settings}, {"autostart", autostart_wish}});
  }

  Json stored() { return settings_to_json(core->settings.copy()); }
  Json in_file() { return Json::parse(*read_whole_file(core->settings_path)); }
  std::int64_t cursor() { return read_cursor(*core->db.lock()).value(); }
  bool woken() { return wake->drain() == WakeResult::woken; }
  std::vector<std::string> registered() {
    std::vector<std::string> out;
    for (const auto& s : shortcuts.registered()) out.push_back((s.alt ? "Alt+" : std::string()) + (s.ctrl ? "Ctrl+" : "") + s.key);
    return out;
  }

  Answer call(const std::string& cmd, const Json& args = Json::object()) {
    auto answer = test::call_command(dispatcher, cmd, args);
    EXPECT_TRUE(answer) << cmd;
    return answer.value_or(Answer::fail("not found"));
  }

  test::TestCore d;
  test::TempDir& dir = d.dir;
  test::FakeShortcuts& shortcuts = d.shortcuts;
  test::FakeAutostart& autostart = d.autostart;
  std::shared_ptr<Core> core = d.setup.core;
  std::shared_ptr<WakeReceiver> wake = d.setup.sync_wake;
  test::ThreadPool pool;
  Dispatcher dispatcher{pool};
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
    for (const char* name : {"a", "b", "c"}) index->add(FileIndex::NO_DIR, name, name, 0, EntryKind::app);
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

TEST_F(SettingsCommandsTest, SavingTheSameSettingsOnlyRewritesAndWakes) {
  const Json same = stored();
  const int before = shortcuts.registrations;
  ASSERT_TRUE(save(same).ok);
  EXPECT_EQ(shortcuts.registrations, before);
  EXPECT_EQ(cursor(), 42);
  EXPECT_FALSE(core->indexing);
  EXPECT_TRUE(woken());
  EXPECT_EQ(in_file()["hotkey"], "Alt+Space");
}

TEST_F(SettingsCommandsTest, MissingKeysTakeDefaultsButThePairingIsKept) {
  {
    auto s = core->settings.lock();
    s->phone_paired = true;
    s->phone_addr = "192.168.1.20:5555";
    s->theme.accent = "#112233";
  }
  ASSERT_TRUE(save({{"device_name", "portable"}, {"phone_paired", false}, {"phone_addr", "10.0.0.1:1"}}).ok);
  const Json s = stored();
  EXPECT_EQ(s["device_name"], "portable");
  EXPECT_EQ(s["theme"]["accent"], "#F2A65A");
  EXPECT_EQ(s["phone_paired"], true);
  EXPECT_EQ(s["phone_addr"], "192.168.1.20:5555");
  EXPECT_EQ(in_file()["phone_addr"], "192.168.1.20:5555");
}

TEST_F(SettingsCommandsTest, AChangedHotkeyRegistersAndClearsTheStartError) {
  *core->hotkey_error.lock() = "Raccourci « Alt+Space » indisponible : pris";
  Json s = stored();
  s["hotkey"] = "Ctrl+K";
  ASSERT_TRUE(save(s, true).ok);
  EXPECT_EQ(registered(), std::vector<std::string>{"Ctrl+K"});
  EXPECT_EQ(*core->hotkey_error.lock(), std::nullopt);
  EXPECT_TRUE(autostart.enabled);

  const int before = shortcuts.registrations;
  s["hotkey"] = "ctrl+k";  // another text: registered again
  ASSERT_TRUE(save(s, false).ok);
  EXPECT_EQ(shortcuts.registrations, before + 1);
  EXPECT_FALSE(autostart.enabled);
}

TEST_F(SettingsCommandsTest, AHeldHotkeyRollsBackOnlyTheHotkey) {
  shortcuts.held.push_back(*parse_shortcut("Ctrl+K"));
  Json s = stored();
  s["hotkey"] = "Ctrl+K";
  s["theme"]["accent"] = "#00FF00";
  s["server_mode"] = "custom";
  s["server_url"] = "http://127.0.0.1:9";
  Answer a = save(s, true);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "Raccourci « Ctrl+K » indisponible : combinaison déjà prise par un autre programme");
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  for (const Json& saved : {stored(), in_file()}) {
    EXPECT_EQ(saved["hotkey"], "Alt+Space");
    EXPECT_EQ(saved["theme"]["accent"], "#00FF00");
    EXPECT_EQ(saved["server_url"], "http://127.0.0.1:9");
  }
  EXPECT_FALSE(autostart.enabled);
  // The new server is stored, so its cursor starts again: saving once more with a free hotkey
  // no longer sees a change of server.
  EXPECT_EQ(cursor(), 0);
  EXPECT_FALSE(woken());
  EXPECT_EQ(*core->hotkey_error.lock(), std::nullopt);
}

TEST_F(SettingsCommandsTest, SettingsThatCannotBeWrittenAreNotKept) {
  ASSERT_TRUE(write_cursor(*core->db.lock(), 42).ok());
  const Json before = stored();
  const std::string file_before = *read_whole_file(core->settings_path);
  // The configuration folder turns into a file: nothing can be written inside it (as root too).
  std::filesystem::remove_all(core->settings_path.parent_path());
  test::write_text(core->settings_path.parent_path(), "pas un dossier");
  Json s = stored();
  s["theme"]["mode"] = "light";
  s["token"] = "nouveau-jeton";
  s["hotkey"] = "Ctrl+K";
  s["extra_folders"] = {"/srv"};
  Answer a = save(s, true);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "Paramètres non enregistrés : ce n'est pas un dossier");
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(Json::parse(call("get_settings").text)["settings"]["theme"]["mode"], "system");
  EXPECT_EQ(d.credentials.secret, "");
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  EXPECT_FALSE(autostart.enabled);
  EXPECT_FALSE(core->indexing);
  EXPECT_FALSE(woken());

  // Once the folder is back, the same save goes through.
  std::filesystem::remove(core->settings_path.parent_path());
  std::filesystem::create_directories(core->settings_path.parent_path());
  test::write_text(core->settings_path, file_before);
  s["extra_folders"] = Json::array();
  ASSERT_TRUE(save(s, true).ok);
  EXPECT_EQ(in_file()["theme"]["mode"], "light");
  EXPECT_EQ(d.credentials.secret, "nouveau-jeton");
}

TEST_F(SettingsCommandsTest, AnAutostartThatCannotBeSwitchedIsTheAnswer) {
  autostart.failing = true;
  Json s = stored();
  s["theme"]["mode"] = "dark";
  Answer a = save(s, true);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "Lancement au démarrage non modifié : autostart unavailable");
  // The rest of the save stands.
  EXPECT_EQ(in_file()["theme"]["mode"], "dark");
  EXPECT_EQ(stored()["theme"]["mode"], "dark");
  EXPECT_TRUE(woken());
}

TEST_F(SettingsCommandsTest, TheCursorResetsOnlyWhenTheAddressChanges) {
  struct Step {
    const char* mode;
    const char* url;
    std::int64_t cursor_after;
  } steps[] = {
      {"custom", "http://127.0.0.1:9", 0},          // from the built-in server to another one
      {"custom", "  http://127.0.0.1:9/ ", 42},     // the same address after trimming
      {"default", "http://127.0.0.1:9", 0},         // back to the built-in server
      {"default", "http://ailleurs", 42},           // the built-in address does not depend on the url
  };
  for (const auto& step : steps) {
    Json s = stored();
    s["server_mode"] = step.mode;
    s["server_url"] = step.url;
    ASSERT_TRUE(save(s).ok);
    EXPECT_EQ(cursor(), step.cursor_after) << step.mode << " " << step.url;
    ASSERT_TRUE(write_cursor(*core->db.lock(), 42).ok());
  }
}

TEST_F(SettingsCommandsTest, ChangedOrReorderedFoldersStartAReindex) {
  // No user folders: only the extra folders are walked.
  std::filesystem::create_directories(dir / "home");
  setenv("HOME", (dir / "home").c_str(), 1);
  for (const char* name : {"USERPROFILE", "APPDATA", "ProgramData"}) unsetenv(name);
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  test::write_text(dir / "a/un.txt", "1");
  test::write_text(dir / "b/deux.txt", "2");
  auto indexed = [&](const std::string& name) {
    for (int i = 0; i < 500; ++i) {
      if (!core->indexing) {
        auto index = core->index.read();
        for (std::size_t e = 0; e < index->size(); ++e)
          if (index->name(e) == name) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  Json s = stored();
  s["extra_folders"] = {(dir / "a").string(), (dir / "b").string()};
  ASSERT_TRUE(save(s).ok);
  EXPECT_TRUE(indexed("deux.txt"));
  test::write_text(dir / "b/trois.txt", "3");
  s["extra_folders"] = {(dir / "b").string(), (dir / "a").string()};
  ASSERT_TRUE(save(s).ok);
  EXPECT_TRUE(indexed("trois.txt"));
}

TEST_F(SettingsCommandsTest, UnreadableArgumentsChangeNothing) {
  const Json before = stored();
  Answer a = call("save_settings", {{"settings", {{"hotkey", "Ctrl+K"}}}});
  EXPECT_EQ(a.text, "invalid args `autostart` for command `save_settings`: command save_settings missing required key autostart");
  a = call("save_settings", {{"settings", {{"theme", {{"round", "oui"}}}}}, {"autostart", true}});
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.text.find("invalid args `settings` for command `save_settings`: "), std::string::npos) << a.text;
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  EXPECT_FALSE(autostart.enabled);
}

TEST_F(SettingsCommandsTest, ATokenTheCredentialStoreRefusesIsKeptForTheSessionAndSaid) {
  const std::string notice = std::string(TOKEN_KEPT_IN_MEMORY) + " (store away)";
  d.credentials.available = false;
  Json s = stored();
  s["token"] = "jeton-tapé";
  s["theme"]["mode"] = "dark";
  Answer a = save(s);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, notice);
  EXPECT_EQ(stored()["token"], "jeton-tapé");
  EXPECT_EQ(in_file()["token"], "");
  EXPECT_EQ(in_file()["theme"]["mode"], "dark");
  EXPECT_TRUE(woken());
  EXPECT_EQ(Json::parse(call("sync_status").text)["message"], notice);
  set_sync_status(*core, "error", "Serveur injoignable");
  EXPECT_EQ(d.events.named("sync-status").back().payload["message"], notice);

  // Once the store answers, the next save stores the token and the round's text is back.
  d.credentials.available = true;
  ASSERT_TRUE(save(s).ok);
  EXPECT_EQ(d.credentials.secret, "jeton-tapé");
  EXPECT_EQ(Json::parse(call("sync_status").text)["message"], "Serveur injoignable");
}

TEST_F(SettingsCommandsTest, ATokenWithControlCharactersIsRefusedAndTheRestOfTheFormIsSaved) {
  Json s = stored();
  s["token"] = "ancien";
  ASSERT_TRUE(save(s).ok);
  const std::string refused[] = {"tok\r\nX-Injected: yes", std::string("tok\0coupé", 10), "a\tb", "a\x7f", "a\u0085b",
                                 "\x01"};
  int n = 0;
  for (const std::string& token : refused) {
    s["token"] = token;
    s["device_name"] = "PC-" + std::to_string(++n);
    Answer a = save(s, n % 2 == 1);
    EXPECT_FALSE(a.ok) << token;
    EXPECT_EQ(a.text, "Jeton d'accès non enregistré : il contient un saut de ligne ou un autre caractère de contrôle. "
                      "Les autres paramètres sont enregistrés.");
    EXPECT_EQ(stored()["token"], "ancien");
    EXPECT_EQ(d.credentials.secret, "ancien");
    EXPECT_EQ(stored()["device_name"], s["device_name"]);
    EXPECT_EQ(in_file()["device_name"], s["device_name"]);
    EXPECT_EQ(autostart.enabled, n % 2 == 1);
    EXPECT_TRUE(woken());
  }
  // Blanks and line breaks at the ends are trimmed when the token is sent: it is taken.
  s["token"] = " neuf\r\n";
  EXPECT_TRUE(save(s).ok);
  EXPECT_EQ(d.credentials.secret, " neuf\r\n");
}
