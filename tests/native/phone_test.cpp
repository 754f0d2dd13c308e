// Pairing, mirroring, status, forgetting and the exit, through the commands as the page calls
// them, with the fake adb and scrcpy (downloaded from a listing on 127.0.0.1 where the case
// needs it). Addresses are plain texts that the fake adb only prints.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "command_table.h"
#include "oskelt_test/call_command.h"
#include "oskelt_test/release_archive.h"
#include "oskelt_test/release_server.h"
#include "oskelt_test/test_core.h"
#include "phone/phone.h"
#include "phone/phone_tools.h"
#include "util/files.h"
#include "util/sha256.h"

using namespace oskelt;
using namespace std::chrono_literals;
using test::AdbScenario;
namespace fs = std::filesystem;

namespace {

const std::string LIST = "List of devices attached\n";
const std::string PAIRED = "Successfully paired to 192.168.1.42:37155 [guid=adb-R58M123-x]\n";
const std::string PHONE = "192.168.1.42:5555";

class PhoneTest : public ::testing::Test {
 protected:
  PhoneTest() {
    add_core_commands(dispatcher, core);
    phone.limits.search_deadline = 0ms;  // one pass
    phone.limits.watch = 300ms;          // a tool still running then counts as open
    phone.limits.progress_every = 1h;    // no download percentages in the labels
    const std::string archive = test::make_archive(test::release_entries());
    server.publish(archive);
    phone.release = {server.listing_url(), sha256_hex(archive)};
  }

  ~PhoneTest() override { stop_phone_on_exit(core.get()); }

  Answer call(const std::string& cmd, const Json& args = Json::object()) {
    auto answer = test::call_command(dispatcher, cmd, args);
    EXPECT_TRUE(answer) << cmd;
    return answer.value_or(Answer::fail("not found"));
  }

  // Tools already installed, with these answers.
  void installed(const AdbScenario& adb, const char* scrcpy = test::SCRCPY_ENDS_WELL) {
    test::install_fake_tools(phone.tools_dir);
    adb.write(phone.tools_dir);
    test::write_text(phone.tools_dir / "scrcpy.scenario", scrcpy);
  }
  void paired(const std::string& addr = PHONE) {
    auto settings = core->settings.lock();
    settings->phone_paired = true;
    settings->phone_addr = addr;
  }

  std::vector<std::string> calls() { return test::adb_calls(phone.tools_dir); }
  // A file the fake scrcpy writes as it starts, which may come after its watch has ended.
  std::string written(const std::string& name) {
    for (int i = 0; i < 6000; ++i) {  // a minute at most
      if (auto text = read_whole_file(phone.tools_dir / name); text && text->ends_with('\n')) return *text;
      std::this_thread::sleep_for(10ms);
    }
    return "";
  }
  std::vector<std::string> lines(const std::string& name) { return split(written(name)); }
  static std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out;
  }
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& e : d.events.named("phone-progress")) out.push_back(e.payload.at("label"));
    return out;
  }
  Json status() { return Json::parse(call("phone_status").text); }
  Json in_file() { return Json::parse(*read_whole_file(core->settings_path)); }

  test::TestCore d;
  std::shared_ptr<Core> core = d.setup.core;
  PhoneState& phone = core->phone_state;
  test::ReleaseServer server;
  test::ThreadPool pool;
  Dispatcher dispatcher{pool};
};

Answer ok_text(const char* text) { return Answer::value(Json(text)); }

}  // namespace

TEST(FirstErrorLine, FindsTheFirstLineHoldingError) {
  EXPECT_EQ(first_error_line("INFO: a\r\nERROR: b\r\nERROR: c"), std::optional<std::string>("ERROR: b"));
  EXPECT_EQ(first_error_line("x ERROR y\n"), std::optional<std::string>("x ERROR y"));
  EXPECT_EQ(first_error_line("error: lower case\nWARN: x\n"), std::nullopt);
  EXPECT_EQ(first_error_line(""), std::nullopt);
}

TEST_F(PhoneTest, PairingChecksItsInputBeforeAnythingElse) {
  struct Case {
    const char* addr;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {"192.168.1.42", "123456", "Indique l'adresse IP et le port affichés sur le téléphone, par exemple 192.168.1.42:37155"},
      {" 192.168.1.42 ", "12", "Indique l'adresse IP et le port affichés sur le téléphone, par exemple 192.168.1.42:37155"},
      {"192.168.1.42:37155", "12345", "Le code d'association fait 6 chiffres"},
      {"192.168.1.42:37155", "1234567", "Le code d'association fait 6 chiffres"},
      {"192.168.1.42:37155", "ééééé", "Le code d'association fait 6 chiffres"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(call("phone_pair", {{"addr", c.addr}, {"code", c.code}}).text, c.expected) << c.addr << " " << c.code;
  EXPECT_EQ(server.listing_requests(), 0);
  EXPECT_FALSE(fs::exists(phone.tools_dir));
  EXPECT_EQ(call("phone_pair", {{"addr", "1:2"}}).text,
            "invalid args `code` for command `phone_pair`: command phone_pair missing required key code");
}

TEST_F(PhoneTest, PairingDownloadsTheToolsPairsAndRemembersThePhone) {
  const auto archive = test::make_archive(test::release_entries(
      {{std::string(test::RELEASE_TOP) + "/adb.scenario",
        AdbScenario().answer("pair 192.168.1.42:37155 123456", PAIRED).answer("devices", LIST + PHONE + "\tdevice\n").text()}}));
  server.publish(archive);
  phone.release.sha256 = sha256_hex(archive);

  EXPECT_EQ(call("phone_pair", {{"addr", " 192.168.1.42 : 37155 "}, {"code", "123 456"}}).text,
            ok_text("Téléphone associé").text);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Recherche de scrcpy…", "Installation…", "Association…", "Connexion…"}));
  EXPECT_EQ(calls(), (std::vector<std::string>{"start-server", "pair 192.168.1.42:37155 123456", "start-server", "devices"}));
  EXPECT_EQ(in_file()["phone_paired"], true);
  EXPECT_EQ(in_file()["phone_addr"], PHONE);
  EXPECT_EQ(status(), Json::parse(R"({"installed":true,"paired":true,"running":false})"));
  EXPECT_EQ(call("phone_status").text, R"({"installed":true,"paired":true,"running":false})");
}

TEST_F(PhoneTest, PairingJudgesWhatAdbSaid) {
  const std::string expired = "Code incorrect ou expiré : relance « Associer avec un code » sur le téléphone";
  struct Case {
    std::string out, err, code, expected;
  };
  const Case cases[] = {
      {"", "Failed: Wrong password or connection was dropped.\n", "123456", expired},
      {"error: WRONG PASSWORD\n", "", "123456", expired},
      {"error: protocol fault (couldn't read status message)\n", "", "123456", expired},
      {"\n  \nerror: unable to connect to 192.168.1.42:37155\nmore\n", "", "123456",
       "Association impossible : error: unable to connect to 192.168.1.42:37155"},
      {" \n", "", "123456", "Association impossible : pas de réponse"},
      // Six bytes pass whatever they are: letters, or three two-byte characters.
      {"Successfully paired to 192.168.1.42:37155\n", "", "abcdef", "Téléphone associé"},
      {"Successfully paired to 192.168.1.42:37155\n", "", "ééé", "Téléphone associé"},
  };
  for (const auto& c : cases) {
    {
      auto settings = core->settings.lock();
      settings->phone_paired = false;
      settings->phone_addr = "10.0.0.9:5555";
    }
    installed(AdbScenario().answer("pair 192.168.1.42:37155 " + c.code, c.out, c.err).answer("devices", LIST));
    const Answer answer = call("phone_pair", {{"addr", "192.168.1.42:37155"}, {"code", c.code}});
    if (c.expected == "Téléphone associé") {
      EXPECT_EQ(answer.text, ok_text("Téléphone associé").text);
      // Paired although the phone was not found afterwards; its address stays as it was.
      EXPECT_TRUE(core->settings.lock()->phone_paired);
      EXPECT_EQ(core->settings.lock()->phone_addr, "10.0.0.9:5555");
    } else {
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.text, c.expected) << c.out << c.err;
      EXPECT_FALSE(core->settings.lock()->phone_paired);
    }
  }
  EXPECT_EQ(server.listing_requests(), 0);
}

TEST_F(PhoneTest, MirroringWithoutPairingAnswersNotPairedAtOnce) {
  EXPECT_EQ(call("phone_mirror").text, "NOT_PAIRED");
  EXPECT_EQ(server.listing_requests(), 0);
  EXPECT_FALSE(fs::exists(phone.tools_dir));
  EXPECT_TRUE(labels().empty());
}

TEST_F(PhoneTest, AMirroringWindowOpensWithItsArgumentsAndStaysUntilExit) {
  installed(AdbScenario().answer("devices", LIST + "R58M123\tdevice\n" + PHONE + "\tdevice\n"), test::SCRCPY_KEEPS_RUNNING);
  paired("10.0.0.9:5555");
  EXPECT_EQ(call("phone_mirror").text, ok_text("Écran du téléphone ouvert").text);
  EXPECT_EQ(labels(), (std::vector<std::string>{"Recherche du téléphone sur le Wi-Fi…", "Ouverture de l'écran du téléphone…"}));
  EXPECT_EQ(lines("scrcpy.args"), (std::vector<std::string>{"-s", PHONE, "--window-title=Téléphone", "--stay-awake",
                                                             "--video-bit-rate=8M"}));
  EXPECT_EQ(lines("scrcpy.adb"), std::vector<std::string>{fs::absolute(adb_path(phone)).string()});
  EXPECT_EQ(in_file()["phone_addr"], PHONE);
  EXPECT_TRUE(status()["running"]);

  // Open already: nothing more is asked of adb.
  const auto before = calls();
  EXPECT_EQ(call("phone_mirror").text, ok_text("La fenêtre du téléphone est déjà ouverte").text);
  EXPECT_EQ(calls(), before);

  // Forgetting leaves the window open.
  EXPECT_EQ(call("phone_forget").text, "null");
  EXPECT_EQ(calls().back(), "disconnect");
  EXPECT_EQ(status(), Json::parse(R"({"installed":true,"paired":false,"running":true})"));
  EXPECT_EQ(in_file()["phone_addr"], "");

  // The exit ends the window first, then adb's server.
  ASSERT_FALSE(written("scrcpy.pid").empty());
  stop_phone_on_exit(core.get());
  EXPECT_EQ(calls().back(), "kill-server");
  for (int i = 0; i < 6000 && !fs::exists(phone.tools_dir / "scrcpy.ended"); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(fs::exists(phone.tools_dir / "scrcpy.ended"));
  EXPECT_FALSE(status()["running"]);
}

TEST_F(PhoneTest, AWindowStillWatchedAtTheEndIsToldToEndToo) {
  installed(AdbScenario().answer("devices", LIST + PHONE + "\tdevice\n"), test::SCRCPY_KEEPS_RUNNING);
  paired();
  phone.limits.watch = 1h;
  std::thread mirroring([this] { (void)mirror_phone(*core); });
  const std::string pid = written("scrcpy.pid");
  ASSERT_FALSE(pid.empty());
  // The program's end, as the shell takes it: the exit hook, then every child still running.
  stop_phone_on_exit(core.get());
  d.processes.end_all(1h);
  mirroring.join();
  EXPECT_TRUE(fs::exists(phone.tools_dir / "scrcpy.ended"));
  EXPECT_EQ(kill(std::stoi(pid), 0), -1);
  EXPECT_EQ(calls().back(), "kill-server");
}

TEST_F(PhoneTest, TheSettingsChooseSoundAndScreen) {
  installed(AdbScenario().answer("devices", LIST + PHONE + "\tdevice\n"));
  paired();
  {
    auto settings = core->settings.lock();
    settings->phone_audio = false;
    settings->phone_screen_off = true;
  }
  EXPECT_EQ(call("phone_mirror").text, ok_text("Écran du téléphone ouvert").text);
  const auto args = lines("scrcpy.args");
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[5], "--no-audio");
  EXPECT_EQ(args[6], "--turn-screen-off");
}

TEST_F(PhoneTest, AToolThatEndsDuringItsWatchIsNotKept) {
  const std::string found = LIST + "adb-R58M123-x._adb-tls-connect._tcp\tdevice\n";
  struct Case {
    const char* scrcpy;
    std::string expected;
    bool ok;
  };
  const Case cases[] = {
      {test::SCRCPY_ENDS_WELL, "Écran du téléphone ouvert", true},
      {test::SCRCPY_FAILS, "La duplication n'a pas démarré : Could not find any ADB device", false},
      {"echo 'ERROR:   ERROR: twice  ERROR:'\nexit 2\n", "La duplication n'a pas démarré : twice", false},
      {"echo 'INFO: nothing useful'\nexit 1\n", "La duplication n'a pas démarré : erreur inconnue", false},
      {"printf 'ERROR: caf\\351\\n'\nexit 1\n", "La duplication n'a pas démarré : erreur inconnue", false},
  };
  phone.limits.watch = 20s;  // each of them ends long before
  for (const auto& c : cases) {
    installed(AdbScenario().answer("devices", found), c.scrcpy);
    paired();
    const Answer answer = call("phone_mirror");
    EXPECT_EQ(answer.ok, c.ok) << c.scrcpy;
    EXPECT_EQ(answer.ok ? Json::parse(answer.text).get<std::string>() : answer.text, c.expected);
    EXPECT_FALSE(status()["running"]);
    // A serial without an address leaves the remembered one as it was.
    EXPECT_EQ(core->settings.lock()->phone_addr, PHONE);
  }
}

TEST_F(PhoneTest, AfterTheWindowIsClosedMirroringStartsAgain) {
  installed(AdbScenario().answer("devices", LIST + PHONE + "\tdevice\n"), test::SCRCPY_KEEPS_RUNNING);
  paired();
  ASSERT_EQ(call("phone_mirror").text, ok_text("Écran du téléphone ouvert").text);
  const pid_t first = std::stoi(written("scrcpy.pid"));
  kill(first, SIGTERM);  // the user closes the window
  for (int i = 0; i < 6000 && status()["running"]; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(status()["running"]);
  fs::remove(phone.tools_dir / "scrcpy.pid");
  ASSERT_EQ(call("phone_mirror").text, ok_text("Écran du téléphone ouvert").text);
  EXPECT_NE(std::stoi(written("scrcpy.pid")), first);
  EXPECT_TRUE(status()["running"]);
}

TEST_F(PhoneTest, SearchAndStartFailuresKeepWhatWasFound) {
  // No phone: the search's own text.
  installed(AdbScenario().answer("devices", LIST));
  paired();
  const Answer missing = call("phone_mirror");
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.text.starts_with("Téléphone introuvable : ")) << missing.text;

  // Found, but the tool cannot start: the address found stays stored.
  installed(AdbScenario().answer("devices", LIST + "192.168.1.50:5555\tdevice\n"));
  fs::permissions(scrcpy_path(phone), fs::perms(0644));
  const Answer refused = call("phone_mirror");
  EXPECT_EQ(refused.text, "scrcpy ne démarre pas : Permission denied");
  EXPECT_EQ(in_file()["phone_addr"], "192.168.1.50:5555");
}

TEST_F(PhoneTest, WithoutToolsForgettingAndExitingCallNoAdb) {
  installed(AdbScenario());
  fs::remove(scrcpy_path(phone));  // adb alone is no installation
  paired();
  EXPECT_EQ(call("phone_forget").text, "null");
  EXPECT_EQ(status(), Json::parse(R"({"installed":false,"paired":false,"running":false})"));
  EXPECT_EQ(in_file()["phone_paired"], false);
  EXPECT_EQ(in_file()["phone_addr"], "");
  stop_phone_on_exit(core.get());
  stop_phone_on_exit(nullptr);
  EXPECT_TRUE(calls().empty());
}
