// adb through the real process runner, with a fake adb that answers from its scenario file:
// the output, the time limit, the device choice and the search for the phone. The fake adb
// only prints the addresses it is given; nothing reaches the network.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "oskelt_test/fakes.h"
#include "oskelt_test/release_archive.h"
#include "phone/adb.h"
#include "phone/phone_tools.h"
#include "platform/linux/posix_processes.h"
#include "util/files.h"

using namespace oskelt;
using namespace std::chrono_literals;
using test::AdbScenario;
namespace fs = std::filesystem;

namespace {

constexpr const char* NOT_FOUND =
    "Téléphone introuvable : active « Débogage sans fil » sur le téléphone et vérifie qu'il est sur le même "
    "Wi-Fi que ce PC";

class AdbTest : public ::testing::Test {
 protected:
  AdbTest() {
    phone.tools_dir = dir / "scrcpy";
    phone.processes = &processes;
    phone.limits.search_deadline = 0ms;  // one pass
    phone.limits.search_pause = 10ms;
    test::install_fake_tools(phone.tools_dir);
  }

  void given(const AdbScenario& scenario) { scenario.write(phone.tools_dir); }
  std::vector<std::string> calls() { return test::adb_calls(phone.tools_dir); }
  long count(const std::string& call) {
    const auto all = calls();
    return std::count(all.begin(), all.end(), call);
  }

  test::TempDir dir;
  PosixProcesses processes;
  PhoneState phone;
};

// Gone, or a zombie waiting for a parent that has not reaped it yet.
bool process_gone(pid_t pid) {
  const auto stat = read_whole_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  const auto close = stat->rfind(')');
  return close != std::string::npos && stat->substr(close + 2, 1) == "Z";
}

const std::string LIST = "List of devices attached\n";

}  // namespace

TEST_F(AdbTest, OutputComesFirstThenErrorWhateverTheirSize) {
  given(AdbScenario()
            .answer("version", "Android Debug Bridge\r\n", "note on stderr\n")
            .flood("flood", 1u << 20)
            .answer("latin1", "caf\xe9\n", "error text\n")
            .script("where", "pwd")
            .script("failing", "echo out; exit 3"));
  EXPECT_EQ(*run_adb(phone, {"version"}, 5), "Android Debug Bridge\r\nnote on stderr\n");
  // More than a pipe holds on both streams: read while adb runs, nothing lost.
  auto flood = run_adb(phone, {"flood"}, 10);
  ASSERT_TRUE(flood) << flood.error();
  EXPECT_EQ(*flood, std::string(1u << 20, 'o') + std::string(1u << 20, 'e'));
  EXPECT_EQ(*run_adb(phone, {"latin1"}, 5), "error text\n");  // not UTF-8: that stream adds nothing
  EXPECT_EQ(*run_adb(phone, {"where"}, 5), fs::canonical(phone.tools_dir).string() + "\n");
  EXPECT_EQ(*run_adb(phone, {"failing"}, 5), "out\n");  // the exit code is not looked at
}

TEST_F(AdbTest, AFloodingAdbKeepsItsFirstMiBsAndItsTimeLimit) {
  const std::size_t flood = RUN_OUTPUT_MAX + RUN_OUTPUT_MAX / 2;
  given(AdbScenario().flood("pair 192.168.1.42:37155 123456", flood).script("devices", "yes 'List of devices'"));
  auto kept = run_adb(phone, {"pair", "192.168.1.42:37155", "123456"}, 60);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->size(), 2 * RUN_OUTPUT_MAX);
  EXPECT_EQ(*kept, std::string(RUN_OUTPUT_MAX, 'o') + std::string(RUN_OUTPUT_MAX, 'e'));
  // Output that never stops does not hold up the limit.
  auto endless = run_adb(phone, {"devices"}, 1);
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error(), "Le téléphone ne répond pas");
}

TEST_F(AdbTest, AnAdbPastItsLimitIsKilledWithWhatItStarted) {
  given(AdbScenario().hang("devices"));
  const auto began = std::chrono::steady_clock::now();
  auto result = run_adb(phone, {"devices"}, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Le téléphone ne répond pas");
  EXPECT_GE(std::chrono::steady_clock::now() - began, 2s);
  const auto hung = read_whole_file(phone.tools_dir / "adb.hung");
  ASSERT_TRUE(hung);
  const pid_t sleeper = std::stoi(*hung);
  for (int i = 0; i < 6000 && !process_gone(sleeper); ++i) std::this_thread::sleep_for(10ms);  // a minute at most
  EXPECT_TRUE(process_gone(sleeper)) << sleeper;
}

TEST_F(AdbTest, AMissingAdbDoesNotStart) {
  fs::remove(adb_path(phone));
  auto result = run_adb(phone, {"devices"}, 5);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "adb ne démarre pas : No such file or directory");
  // The search stops at its first call.
  auto search = connect_phone(phone, "192.168.1.42:5555");
  ASSERT_FALSE(search);
  EXPECT_EQ(search.error(), "adb ne démarre pas : No such file or directory");
}

TEST(PickDevice, WirelessWinsThenTheLaterLine) {
  const DeviceCandidate usb{"R58M123", false};
  const DeviceCandidate wifi{"192.168.1.42:5555", true};
  const DeviceCandidate service{"adb-R58M123-x._adb-tls-connect._tcp", true};
  struct Case {
    DeviceCandidate current;
    const char* line;
    DeviceCandidate expected;
  };
  const Case cases[] = {
      {usb, "192.168.1.42:5555\tdevice", wifi},
      {wifi, "R58M123\tdevice", wifi},
      {usb, "R58M999 device product:x", {"R58M999", false}},
      {wifi, "adb-R58M123-x._adb-tls-connect._tcp\tdevice", service},
      {usb, "192.168.1.42:5555\tunauthorized", usb},
      {usb, "192.168.1.42:5555\toffline", usb},
      {usb, "192.168.1.42:5555", usb},
      {usb, "", usb},
  };
  for (const auto& c : cases) EXPECT_EQ(pick_device(c.current, c.line), c.expected) << c.line;
}

TEST_F(AdbTest, TheDeviceListGivesTheWirelessPhoneAndItsAddress) {
  struct Case {
    std::string list;
    std::string serial;
    std::optional<std::string> address;
  };
  const Case cases[] = {
      {"* daemon not running; starting now at tcp:5037\n* daemon started successfully\n" + LIST +
           "R58M123\tdevice\n192.168.1.42:5555\tdevice\nR58M999\tdevice\n\n",
       "192.168.1.42:5555", "192.168.1.42:5555"},
      {LIST + "192.168.1.42:5555\tdevice\r\n192.168.1.43:5555\tdevice\r\n", "192.168.1.43:5555", "192.168.1.43:5555"},
      {LIST + "adb-R58M123-x._adb-tls-connect._tcp\tdevice\n", "adb-R58M123-x._adb-tls-connect._tcp", std::nullopt},
      {LIST + "192.168.1.42:5555\tunauthorized\nR58M123\tdevice\n", "R58M123", std::nullopt},
      // A line before the header is never a device.
      {"R58M000\tdevice\n" + LIST + "R58M123\tdevice\n", "R58M123", std::nullopt},
  };
  for (const auto& c : cases) {
    given(AdbScenario().answer("devices", c.list));
    auto found = connect_phone(phone, "10.0.0.9:5555");
    ASSERT_TRUE(found) << c.list << found.error();
    EXPECT_EQ(found->serial, c.serial);
    EXPECT_EQ(found->address, c.address);
  }
  EXPECT_EQ(count("connect 10.0.0.9:5555"), 0);
  EXPECT_EQ(calls().front(), "start-server");
}

TEST_F(AdbTest, AnnouncedPhonesAreConnectedInOrder) {
  given(AdbScenario()
            .answer("devices", LIST + "192.168.1.42:5555\toffline\n")
            .answer("mdns services",
                    "List of discovered mdns services\n"
                    "adb-A-1\t_adb-tls-pairing._tcp\t192.168.1.40:41000\n"
                    "adb-A-2\t_adb-tls-connect._tcp\t192.168.1.41:42000\n"
                    "adb-A-3\t_adb-tls-connect._tcp\t192.168.1.42:43000\n"
                    "adb-A-4\t_adb-tls-connect._tcp\t192.168.1.43:44000\n")
            .answer("connect 192.168.1.41:42000", "failed to connect to 192.168.1.41:42000\n")
            .answer("connect 192.168.1.42:43000", "already connected to 192.168.1.42:43000\n"));
  auto found = connect_phone(phone, "10.0.0.9:5555");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->serial, "192.168.1.42:43000");
  EXPECT_EQ(found->address, "192.168.1.42:43000");
  EXPECT_EQ(calls(), (std::vector<std::string>{"start-server", "devices", "mdns services", "connect 192.168.1.41:42000",
                                               "connect 192.168.1.42:43000"}));
}

TEST_F(AdbTest, TheSavedAddressIsTriedOncePerSearch) {
  given(AdbScenario().answer("devices", LIST).answer("connect 192.168.1.42:5555", "connected to 192.168.1.42:5555\n"));
  auto found = connect_phone(phone, "192.168.1.42:5555");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->serial, "192.168.1.42:5555");
  EXPECT_EQ(found->address, "192.168.1.42:5555");

  // Refused: tried in the first pass only; the phone shows up in the list of the second pass.
  fs::remove(phone.tools_dir / "adb.calls");
  given(AdbScenario()
            .script("devices", "printf 'List of devices attached\\n'; [ -f \"$here/seen\" ] && printf 'R58M123\\tdevice\\n'; touch \"$here/seen\"")
            .answer("connect 192.168.1.42:5555", "cannot connect\n"));
  phone.limits.search_deadline = 60s;
  auto later = connect_phone(phone, "192.168.1.42:5555");
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(later->serial, "R58M123");
  EXPECT_EQ(calls(), (std::vector<std::string>{"start-server", "devices", "mdns services", "connect 192.168.1.42:5555",
                                               "devices"}));
}

TEST_F(AdbTest, NothingFoundEndsAfterAPassPastTheDeadline) {
  given(AdbScenario().answer("devices", LIST).answer("mdns services", "List of discovered mdns services\n"));
  auto missing = connect_phone(phone, "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), NOT_FOUND);
  // An empty saved address is never tried.
  EXPECT_EQ(calls(), (std::vector<std::string>{"start-server", "devices", "mdns services"}));
}

// The program's end: an adb call still running (a hung pair, one that ignores being asked to
// end) is ended with what it started, and no adb starts afterwards.
TEST_F(AdbTest, AtTheEndARunningAdbIsEndedWithWhatItStarted) {
  struct Case {
    const char* commands;
    std::chrono::milliseconds grace;
  } cases[] = {
      {"sleep 600 & echo $! > \"$here/adb.hung\"; wait", 60s},
      {"trap '' TERM; sleep 600 & echo $! > \"$here/adb.hung\"; wait", 100ms},
  };
  for (const auto& c : cases) {
    PosixProcesses ending;
    phone.processes = &ending;
    fs::remove(phone.tools_dir / "adb.hung");
    given(AdbScenario().script("pair 192.168.1.42:37155 123456", c.commands));
    std::optional<Result<std::string>> paired;
    std::thread pairing([&] { paired.emplace(run_adb(phone, {"pair", "192.168.1.42:37155", "123456"}, 600)); });
    std::optional<std::string> hung;
    for (int i = 0; i < 3000 && !(hung && hung->ends_with('\n')); ++i) {
      std::this_thread::sleep_for(10ms);
      hung = read_whole_file(phone.tools_dir / "adb.hung");
    }
    ASSERT_TRUE(hung) << c.commands;
    const pid_t sleeper = std::stoi(*hung);
    ending.end_all(c.grace);
    pairing.join();
    for (int i = 0; i < 6000 && !process_gone(sleeper); ++i) std::this_thread::sleep_for(10ms);  // a minute at most
    EXPECT_TRUE(process_gone(sleeper)) << c.commands;
    auto after = run_adb(phone, {"kill-server"}, 3);
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error(), "adb ne démarre pas : le programme se ferme");
  }
}

// A child gets the standard streams and nothing else of the program: a descriptor left open
// without close-on-exec (as libraries do) must not reach it, whether it runs to its end or is
// started with a log.
TEST(Children, GetTheStandardStreamsOnly) {
  test::TempDir dir;
  const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
  ASSERT_GE(leaked, 3);
  // The shell lists its own descriptors from a child of its own (the last command would be
  // run in its place, and ls holds the folder it reads open).
  const ProcessSpec spec{"/bin/sh", {"-c", "ls /proc/$$/fd; :"}, dir.path(), {}};
  PosixProcesses processes;
  const RunOutcome ran = processes.run(spec, 10s);
  ASSERT_EQ(ran.end, RunOutcome::End::exited) << ran.error;
  EXPECT_EQ(ran.out, "0\n1\n2\n");

  const fs::path log = dir.path() / "child.log";
  ASSERT_TRUE(write_whole_file(log, ""));
  auto started = processes.start(spec, log);
  ASSERT_TRUE(started) << started.error();
  for (int i = 0; i < 1000; ++i) {
    const auto code = (*started)->try_wait();
    if (!code || *code) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(read_whole_file(log), "0\n1\n2\n");
  ::close(leaked);
}
