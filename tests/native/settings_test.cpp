#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "oskelt_test/fakes.h"
#include "setup.h"
#include "state/core.h"
#include "store/item_commands.h"
#include "util/files.h"

using namespace oskelt;
using oskelt::test::MemoryCredentials;
using oskelt::test::TempDir;

namespace {

std::string data_file(const std::string& name) { return *read_whole_file(std::string(OSKELT_TEST_DATA) + "/" + name); }

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("COMPUTERNAME", "bureau", 1); }
  Settings load(const std::string& text) {
    test::write_text(dir / "settings.json", text);
    return load_settings_file(dir / "settings.json", tokens);
  }
  TempDir dir;
  MemoryCredentials credentials;
  TokenKeeper tokens{credentials};
};

Settings golden_record() {
  Settings s;
  s.server_mode = "custom";
  s.server_url = "https://sync.example/a/b";
  s.token = "secret-token";
  s.device_name = "Poste « Élodie »";
  s.hotkey = "Ctrl+Shift+K";
  s.theme = {"custom", "#12ab9F", "light", false};
  s.extra_folders = {"/home/é/Travail \"2024\"", "C:\\Données\tx\x01\x1f"};
  s.dictation_model = "small";
  s.dictation_lang = "auto";
  s.phone_paired = true;
  s.phone_addr = "192.168.1.20:5555";
  s.phone_audio = false;
  s.phone_screen_off = true;
  return s;
}

}  // namespace

TEST_F(SettingsTest, FileLayoutIsExactAndLeavesTheTokenOut) {
  EXPECT_EQ(settings_file_text(golden_record()), data_file("settings-golden.json"));
  EXPECT_EQ(settings_file_text(default_settings()), data_file("settings-defaults.json"));
}

TEST_F(SettingsTest, GoldenFileReadsBackWithTheStoredToken) {
  credentials.secret = "secret-token";
  Settings s = load(data_file("settings-golden.json"));
  EXPECT_EQ(s, golden_record());
}

TEST_F(SettingsTest, InvalidFilesGiveTheDefaults) {
  const char* cases[] = {
      "not json",
      "{\"phone_audio\": \"true\"}",
      "{\"extra_folders\": null}",
      "{\"server_url\": null}",
      "{\"hotkey\": \"a\", \"hotkey\": \"b\"}",
      "{\"theme\": {\"mode\": \"dark\", \"mode\": \"light\"}}",
      "{\"theme\": {\"round\": 1}}",
      "\xEF\xBB\xBF{}",
      "{} {}",
      "[\"a\",\"b\",\"c\",\"d\",\"e\",{},[],\"x\",\"y\",false,\"z\",true,false,1]",
      "{\"device_name\": \"\xC3\x28\"}",
      "\"just a string\"",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(load(text), default_settings());
  }
  // Nesting far past any settings file's, read in linear time.
  EXPECT_EQ(load("{\"extra_folders\": " + std::string(16'000, '[') + std::string(16'000, ']') + "}"), default_settings());
}

TEST_F(SettingsTest, ReadingRules) {
  Settings s = load(R"({"theme": {}, "unknown": {"hotkey": 1, "x": 2, "x": 3}, "Hotkey": 5, "device_name": "pc"})");
  EXPECT_EQ(s.theme, default_theme());
  EXPECT_EQ(s.device_name, "pc");
  EXPECT_EQ(s.hotkey, "Alt+Space");

  s = load(R"({"theme": {"mode": "light"}, "server_mode": "custom"})");
  EXPECT_EQ(s.theme.mode, "light");
  EXPECT_EQ(s.theme.accent, "#F2A65A");
  EXPECT_TRUE(s.theme.round);

  // Positional form, trailing fields defaulted; the theme positional too.
  s = load(R"(["custom", "http://x", "", "pc", "Ctrl+K", ["dark", "#000000"]])");
  EXPECT_EQ(s.server_mode, "custom");
  EXPECT_EQ(s.hotkey, "Ctrl+K");
  EXPECT_EQ(s.theme.mode, "dark");
  EXPECT_EQ(s.theme.base, "dark");
  EXPECT_EQ(s.dictation_model, "base");

  // A duplicated theme field inside the positional form is caught too.
  EXPECT_EQ(load(R"(["custom", "", "", "pc", "K", {"base": "a", "base": "b"}])"), default_settings());
}

TEST(SettingsValue, ErrorTextsNameTheTypes) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"phone_audio": "true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"hotkey": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"hotkey": -2.5})", "invalid type: floating point `-2.5`, expected a string"},
      {R"({"extra_folders": null})", "invalid type: null, expected a sequence"},
      {R"({"extra_folders": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"theme": "dark"})", R"(invalid type: string "dark", expected struct Theme)"},
      {R"({"theme": {"round": {}}})", "invalid type: map, expected a boolean"},
      {R"(true)", "invalid type: boolean `true`, expected struct Settings"},
      {R"([1])", "invalid type: integer `1`, expected a string"},
      {R"(["a","b","c","d","e",{},[],"x","y",false,"z",true,false,1])",
       "invalid length 14, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    auto r = settings_from_json_value(Json::parse(c.json));
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST_F(SettingsTest, MigrationOfFilesWithoutServerMode) {
  struct Case {
    const char* file;
    const char* mode;
    const char* url;
  } cases[] = {
      {R"({"server_url": "  http://127.0.0.1:8787 "})", "default", ""},
      {R"({"server_url": "\u00a0http://127.0.0.1:8787\u2003"})", "default", ""},
      {R"({"server_url": "   "})", "default", ""},
      {R"({})", "default", ""},
      {R"({"server_url": " https://mon.serveur/ "})", "custom", " https://mon.serveur/ "},
      {R"({"server_url": "http://127.0.0.1:8787/"})", "custom", "http://127.0.0.1:8787/"},
      // Files that already know the mode, even only inside a value, are left as read.
      {R"({"server_mode": "custom", "server_url": ""})", "custom", ""},
      {R"({"extra_folders": ["/server_mode"], "server_url": "http://a"})", "default", "http://a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Settings s = load(c.file);
    EXPECT_EQ(s.server_mode, c.mode);
    EXPECT_EQ(s.server_url, c.url);
  }
}

TEST_F(SettingsTest, TokenMovesFromTheFileToTheCredentialStore) {
  Settings s = load(R"({"server_mode": "default", "token": "abc"})");
  EXPECT_EQ(s.token, "abc");
  EXPECT_EQ(credentials.secret, "abc");
  ASSERT_TRUE(write_settings_file(dir / "settings.json", s, tokens).ok());
  EXPECT_NE(read_whole_file(dir / "settings.json")->find("\"token\": \"\""), std::string::npos);

  TokenKeeper next_start(credentials);
  EXPECT_EQ(load_settings_file(dir / "settings.json", next_start).token, "abc");
}

TEST_F(SettingsTest, UnavailableStoreKeepsTheTokenAndNeverClearsIt) {
  credentials.secret = "kept";
  credentials.available = false;
  Settings s = load("{}");
  EXPECT_EQ(s.token, "");
  // The start-up write must not remove a token it could not read.
  credentials.available = true;
  ASSERT_TRUE(write_settings_file(dir / "settings.json", s, tokens).ok());
  EXPECT_EQ(credentials.secret, "kept");

  // A token typed while the store is away stays in memory and is stored at the next write.
  credentials.available = false;
  s.token = "new";
  ASSERT_TRUE(write_settings_file(dir / "settings.json", s, tokens).ok());
  credentials.available = true;
  ASSERT_TRUE(write_settings_file(dir / "settings.json", s, tokens).ok());
  EXPECT_EQ(credentials.secret, "new");
  // Unchanged tokens are not written again.
  const int writes = credentials.writes;
  ASSERT_TRUE(write_settings_file(dir / "settings.json", s, tokens).ok());
  EXPECT_EQ(credentials.writes, writes);
}

TEST_F(SettingsTest, UnknownKeysAreDroppedByTheStartUpWrite) {
  test::write_text(dir / "settings.json", R"({"server_mode": "default", "hotkey": "Ctrl+K", "legacy": 1})");
  test::RecordingEvents events;
  test::FakeClock clock;
  test::FailingRandom random;
  Facilities fx{&events, &clock, &random, &tokens};
  auto setup = build_core(dir.path(), dir / "data", fx);
  ASSERT_TRUE(setup.ok()) << setup.error();
  Settings expected = default_settings();
  expected.hotkey = "Ctrl+K";
  EXPECT_EQ(*read_whole_file(dir / "settings.json"), settings_file_text(expected));
}

TEST_F(SettingsTest, MissingFileIsCreatedWithTheDefaults) {
  test::RecordingEvents events;
  test::FakeClock clock;
  test::FailingRandom random;
  Facilities fx{&events, &clock, &random, &tokens};
  auto setup = build_core(dir / "config", dir / "data", fx);
  ASSERT_TRUE(setup.ok()) << setup.error();
  EXPECT_EQ(*read_whole_file(dir / "config/settings.json"), data_file("settings-defaults.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data/oskelt-local.db"));
}

TEST(DefaultSettings, DeviceNameFromTheEnvironment) {
  setenv("COMPUTERNAME", "", 1);
  EXPECT_EQ(default_settings().device_name, "");
  setenv("COMPUTERNAME", "\xFF\xFE", 1);
  EXPECT_EQ(default_settings().device_name, "PC Linux");
  unsetenv("COMPUTERNAME");
  EXPECT_FALSE(default_settings().device_name.empty());  // the host name
  setenv("COMPUTERNAME", "bureau", 1);
  EXPECT_EQ(default_settings().device_name, "bureau");
}

TEST(PrivateFiles, StartLeavesTheFoldersAndFilesToTheUserAlone) {
  namespace fs = std::filesystem;
  for (bool earlier : {false, true}) {
    TempDir dir;
    const fs::path config = dir / "config", data = dir / "data", db = data / "oskelt-local.db";
    test::Umask open_to_all(0);
    if (earlier) {
      // What earlier versions left: folders 0755, files 0644 (stale journal files included).
      fs::create_directories(config);
      fs::create_directories(data);
      test::write_text(config / "settings.json", "{}");
      for (const auto& f : {db, fs::path(db.string() + "-wal"), fs::path(db.string() + "-shm")}) test::write_text(f, "");
      for (const auto& p : {config, data}) fs::permissions(p, fs::perms(0755));
      for (const auto& f : fs::directory_iterator(data)) fs::permissions(f.path(), fs::perms(0644));
      fs::permissions(config / "settings.json", fs::perms(0644));
    }
    MemoryCredentials credentials;
    TokenKeeper tokens(credentials);
    test::RecordingEvents events;
    test::FakeClock clock;
    test::FailingRandom random;
    auto setup = build_core(config, data, Facilities{&events, &clock, &random, &tokens});
    ASSERT_TRUE(setup.ok()) << setup.error();
    ASSERT_TRUE(save_item(*setup->core, "note", "n", "secret", false));
    EXPECT_EQ(test::mode_of(config), 0700) << earlier;
    EXPECT_EQ(test::mode_of(data), 0700) << earlier;
    EXPECT_EQ(test::mode_of(config / "settings.json"), 0600) << earlier;
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(test::mode_of(db.string() + suffix), 0600) << suffix << earlier;
  }
}

TEST(PrivateFiles, FoldersCreatedOutsideItsOwnAreTheUsersAlone) {
  namespace fs = std::filesystem;
  TempDir dir;
  test::Umask open_to_all(0);
  const fs::path home = dir / "home";
  fs::create_directories(home);
  MemoryCredentials credentials;
  TokenKeeper tokens(credentials);
  test::RecordingEvents events;
  test::FakeClock clock;
  test::FailingRandom random;
  auto setup = build_core(home / ".config/app.oskelt.bar", home / ".local/share/app.oskelt.bar",
                          Facilities{&events, &clock, &random, &tokens});
  ASSERT_TRUE(setup.ok()) << setup.error();
  for (const char* made : {".config", ".config/app.oskelt.bar", ".local", ".local/share", ".local/share/app.oskelt.bar"})
    EXPECT_EQ(test::mode_of(home / made), 0700) << made;
}

// The data folder is judged by the folder it leads to: another user's folder, open to all as a
// shared one is, gets no database, and the start says why.
TEST(PrivateFiles, ADataFolderOfAnotherUserStopsTheStart) {
  namespace fs = std::filesystem;
  TempDir dir;
  const fs::path shared = dir / "shared", link = dir / "data";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms(01777));
  ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0) << "the tests run as root";
  fs::create_symlink(shared, link);
  MemoryCredentials credentials;
  TokenKeeper tokens(credentials);
  test::RecordingEvents events;
  test::FakeClock clock;
  test::FailingRandom random;
  auto setup = build_core(dir / "config", link, Facilities{&events, &clock, &random, &tokens});
  ASSERT_FALSE(setup.ok());
  EXPECT_EQ(setup.error(), "dossier de données " + link.string() + " : il appartient à un autre utilisateur");
  EXPECT_TRUE(fs::is_empty(shared));
  struct stat st {};
  ASSERT_EQ(::stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u) << "left as it was";
}

TEST(PrivateFiles, ALinkedSettingsFileIsWrittenThroughToItsTarget) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::create_directories(dir / "dotfiles");
  fs::create_directories(dir / "config");
  test::write_text(dir / "dotfiles/oskelt.json", "{}");
  // A relative link to a second, absolute one: the chain is followed to its end.
  fs::create_symlink(dir / "dotfiles/oskelt.json", dir / "dotfiles/current.json");
  fs::create_symlink("../dotfiles/current.json", dir / "config/settings.json");
  MemoryCredentials credentials;
  TokenKeeper tokens(credentials);
  Settings s = default_settings();
  s.hotkey = "Ctrl+J";
  ASSERT_TRUE(write_settings_file(dir / "config/settings.json", s, tokens).ok());
  EXPECT_TRUE(fs::is_symlink(dir / "config/settings.json"));
  EXPECT_TRUE(fs::is_symlink(dir / "dotfiles/current.json"));
  EXPECT_EQ(read_whole_file(dir / "dotfiles/oskelt.json"), settings_file_text(s));
  EXPECT_EQ(test::mode_of(dir / "dotfiles/oskelt.json"), 0600);
  EXPECT_EQ(load_settings_file(dir / "config/settings.json", tokens).hotkey, "Ctrl+J");
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(dir / "dotfiles")) left.push_back(e.path().filename());
  EXPECT_EQ(left.size(), 2u);  // no temporary file stays behind
}
