#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <set>

#include "bar/hotkey_text.h"
#include "bar/launch.h"
#include "bar/page_reloads.h"
#include "bar/placement.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/exit_signals.h"
#include "platform/linux/os_random.h"
#include "platform/linux/wayland_shortcuts.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xkb_key_names.h"
#include "util/files.h"

using namespace oskelt;

TEST(BarPlacement, FollowsTheWorkedValuesAndSaturates) {
  struct Case {
    Monitor monitor;
    BarPosition expected;
  } cases[] = {
      {{1920, 1080, 0, 0, 1.0}, {570, 194, 780}},
      {{1920, 1080, 0, 0, 1.25}, {472, 194, 975}},
      {{2560, 1440, 0, 0, 1.5}, {695, 259, 1170}},
      {{3840, 2160, 0, 0, 2.0}, {1140, 388, 1560}},
      // A secondary monitor left of the primary one.
      {{1920, 1080, -1920, 0, 1.0}, {-1350, 194, 780}},
      // Narrower than the bar: left of the edge by half the excess, truncated toward zero.
      {{701, 600, 100, 50, 1.0}, {100 - 39, 50 + 108, 780}},
      {{4000000000u, 4000000000u, std::numeric_limits<std::int32_t>::max(), 2147483000, 1.0},
       {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 780}},
      {{1920, 1080, 0, 0, std::nan("")}, {960, 194, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(bar_position(c.monitor), c.expected) << c.monitor.width << " " << c.monitor.scale;
}

TEST(BarPlacement, QtScreensGoToPhysicalPixelsAndBackToTheNearestLogicalPoint) {
  struct Case {
    LogicalScreen screen;  // as Qt reports it: physical origin, logical size
    BarPosition physical;
    LogicalPoint logical;
  } cases[] = {
      {{0, 0, 1920, 1080, 1.0}, {570, 194, 780}, {570, 194}},
      // 472 / 1.25 = 377.6: the nearest logical point is 378, not 377.
      {{0, 0, 1536, 864, 1.25}, {472, 194, 975}, {378, 155}},
      {{0, 0, 1920, 1080, 2.0}, {1140, 388, 1560}, {570, 194}},
      // A second monitor right of the first: its origin is not scaled.
      {{1920, 0, 1536, 864, 1.25}, {1920 + 472, 194, 975}, {1920 + 378, 155}},
      {{-1536, 0, 1536, 864, 1.25}, {-1536 + 472, 194, 975}, {-1536 + 378, 155}},
  };
  for (const auto& c : cases) {
    const BarPosition physical = bar_position(physical_monitor(c.screen));
    EXPECT_EQ(physical, c.physical) << c.screen.x << " " << c.screen.scale;
    EXPECT_EQ(logical_point(c.screen, physical), c.logical) << c.screen.x << " " << c.screen.scale;
  }
}

TEST(Hotkey, ParsesTheSettingsFormsTexts) {
  struct Case {
    const char* text;
    Shortcut expected;
  } cases[] = {
      {"Alt+Space", {false, true, false, false, "Space"}},
      {"Ctrl+Shift+K", {true, false, true, false, "K"}},
      {"Super+7", {false, false, false, true, "7"}},
      {"ctrl + alt + f12", {true, true, false, false, "F12"}},
      {"F24", {false, false, false, false, "F24"}},
      {"Shift+a", {false, false, true, false, "A"}},
      // The physical key names the settings form writes for keys other than letters and digits.
      {"Ctrl+Enter", {true, false, false, false, "Enter"}},
      {"Ctrl+ArrowUp", {true, false, false, false, "ArrowUp"}},
      {"Ctrl+Numpad1", {true, false, false, false, "Numpad1"}},
      {"Ctrl+NumpadEnter", {true, false, false, false, "NumpadEnter"}},
      {"Alt+Backquote", {false, true, false, false, "Backquote"}},
      {"Ctrl+Quote", {true, false, false, false, "Quote"}},
      {"Ctrl+IntlBackslash", {true, false, false, false, "IntlBackslash"}},
      {"ctrl+bracketleft", {true, false, false, false, "BracketLeft"}},
      {"Super+PageDown", {false, false, false, true, "PageDown"}},
      // Lock, language, media and browser keys.
      {"Ctrl+NumpadComma", {true, false, false, false, "NumpadComma"}},
      {"Alt+lang2", {false, true, false, false, "Lang2"}},
      {"Ctrl+NonConvert", {true, false, false, false, "NonConvert"}},
      {"Ctrl+KanaMode", {true, false, false, false, "KanaMode"}},
      {"Shift+CapsLock", {false, false, true, false, "CapsLock"}},
      {"Ctrl+NumLock", {true, false, false, false, "NumLock"}},
      {"Super+MediaPlayPause", {false, false, false, true, "MediaPlayPause"}},
      {"Ctrl+AudioVolumeUp", {true, false, false, false, "AudioVolumeUp"}},
      {"Ctrl+BrowserSearch", {true, false, false, false, "BrowserSearch"}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_shortcut(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
  for (const char* bad : {"", "Alt+", "Alt", "Ctrl+Alt", "Alt+Espace", "F0", "F25", "F07", "K+Alt", "A+B", "Alt++Space", "Ctrl+Numpad",
                           "Ctrl+KeyQ", "Ctrl+Digit1", "Alt+Enter+Tab"})
    EXPECT_FALSE(parse_shortcut(bad).ok()) << bad;
}

TEST(Hotkey, EveryKeyNameHasItsPlaceOnTheKeyboardAndIsWrittenBackAsParsed) {
  for (const std::string& name : hotkey_key_names()) {
    const std::optional<XkbKey> key = xkb_key(name);
    ASSERT_TRUE(key) << name;
    EXPECT_TRUE(key->place.size() >= 2 && key->place.size() <= 4) << name;
    EXPECT_FALSE(key->symbol.empty()) << name;
    const std::string text = "Ctrl+Shift+" + name;
    auto parsed = parse_shortcut(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(shortcut_text(*parsed), text);
  }
  // Letters and digits name places on a US keyboard, whatever the layout.
  EXPECT_EQ(xkb_key("Q")->place, "AD01");
  EXPECT_EQ(xkb_key("A")->place, "AC01");
  EXPECT_EQ(xkb_key("M")->place, "AB07");
  EXPECT_EQ(xkb_key("0")->place, "AE10");
  EXPECT_EQ(xkb_key("F24")->place, "FK24");
  EXPECT_EQ(xkb_key("NumpadComma")->place, "I129");
  EXPECT_EQ(xkb_key("Lang1")->place, "HNGL");
  EXPECT_EQ(xkb_key("CapsLock")->place, "CAPS");
  EXPECT_EQ(xkb_key("MediaPlayPause")->place, "I172");
  EXPECT_FALSE(xkb_key("Nope"));
}

// The settings form offers exactly the named keys the parser accepts.
TEST(Hotkey, TheFormsKeysAreTheParsersKeys) {
  const auto js = read_whole_file(std::filesystem::path(OSKELT_TEST_DATA) / "../../../app/ui/src/hotkey-keys.js");
  ASSERT_TRUE(js);
  std::set<std::string> offered;
  for (std::size_t at = js->find("new Set(["); (at = js->find('\'', at)) != std::string::npos;) {
    const std::size_t end = js->find('\'', at + 1);
    offered.insert(js->substr(at + 1, end - at - 1));
    at = end + 1;
  }
  std::set<std::string> named;
  for (const std::string& name : hotkey_key_names())
    if (name != "Space" && name.size() > 1 && !(name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))))
      named.insert(name);
  EXPECT_EQ(offered, named);
}

TEST(Hotkey, WaylandSessionFromItsVariables) {
  EXPECT_TRUE(is_wayland_session("wayland", nullptr));
  EXPECT_TRUE(is_wayland_session(nullptr, "wayland-0"));
  EXPECT_TRUE(is_wayland_session("x11", "wayland-0"));
  EXPECT_FALSE(is_wayland_session("x11", nullptr));
  EXPECT_FALSE(is_wayland_session(nullptr, ""));
  EXPECT_FALSE(is_wayland_session("tty", nullptr));
}

TEST(Hotkey, ApplyLeavesNothingRegisteredOnFailure) {
  test::FakeShortcuts shortcuts;
  EXPECT_EQ(apply_hotkey(shortcuts, "Alt+Space"), std::nullopt);
  ASSERT_EQ(shortcuts.registered().size(), 1u);

  shortcuts.held.push_back({true, false, false, false, "K"});
  EXPECT_EQ(apply_hotkey(shortcuts, "Ctrl+K"),
            "Raccourci « Ctrl+K » indisponible : combinaison déjà prise par un autre programme");
  EXPECT_TRUE(shortcuts.registered().empty());

  ASSERT_TRUE(apply_hotkey(shortcuts, "Alt+Space") == std::nullopt);
  EXPECT_EQ(apply_hotkey(shortcuts, " Alt+Nope"), "Raccourci «  Alt+Nope » indisponible : touche inconnue « Nope »");
  EXPECT_TRUE(shortcuts.registered().empty());
}

TEST(Launch, HiddenArgumentAnywhereAndExactly) {
  EXPECT_FALSE(started_hidden({"/usr/bin/oskelt"}));
  EXPECT_TRUE(started_hidden({"/usr/bin/oskelt", "--hidden"}));
  EXPECT_TRUE(started_hidden({"/usr/bin/oskelt", "x", "--hidden", "y"}));
  EXPECT_TRUE(started_hidden({"--hidden"}));
  EXPECT_FALSE(started_hidden({"/usr/bin/oskelt", "--Hidden", "--hidden ", "-hidden", "--hidden\xff"}));
}

TEST(Launch, InvokeKeyIsTwentyCharactersFreshEachTime) {
  OsRandom random;
  std::set<std::string> keys;
  for (int i = 0; i < 20; ++i) {
    auto key = make_invoke_key(random);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 20u);
    EXPECT_EQ(key->find_first_of("\"'\\` \n"), std::string::npos) << *key;
    keys.insert(*key);
  }
  EXPECT_EQ(keys.size(), 20u);
  test::FailingRandom broken;
  EXPECT_FALSE(make_invoke_key(broken).has_value());
}

TEST(XdgAutostart, EntryStartsTheProgramHiddenAndIsRemoved) {
  test::TempDir dir;
  const auto entry = dir / "autostart/app.oskelt.bar.desktop";
  XdgAutostart autostart(entry, "/opt/My Apps/os\"kelt$1%");
  EXPECT_FALSE(*autostart.is_enabled());
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_TRUE(*autostart.is_enabled());
  const std::string text = *read_whole_file(entry);
  EXPECT_NE(text.find("\nExec=\"/opt/My Apps/os\\\\\"kelt\\\\$1%%\" \"--hidden\"\n"), std::string::npos) << text;
  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(*autostart.is_enabled());
  EXPECT_TRUE(autostart.disable().ok()) << "removing an absent entry is not a failure";

  XdgAutostart broken(entry, "/opt/a\nb");
  EXPECT_FALSE(broken.enable().ok());
  EXPECT_FALSE(*broken.is_enabled());
}

TEST(ExitSignals, TermHangupAndInterruptAreQueuedForTheEventLoop) {
  auto fd = catch_exit_signals();
  ASSERT_TRUE(fd) << fd.error();
  EXPECT_EQ(take_exit_signal(*fd), 0);
  // Each would end the process at once without the handler.
  for (int s : {SIGTERM, SIGHUP, SIGINT}) ASSERT_EQ(raise(s), 0);
  for (int s : {SIGTERM, SIGHUP, SIGINT}) EXPECT_EQ(take_exit_signal(*fd), s);
  EXPECT_EQ(take_exit_signal(*fd), 0);
}

TEST(PageReloads, AtOnceThenAFewAMinute) {
  using namespace std::chrono;
  const PageReloads::Clock::time_point t0{};
  struct Case {
    milliseconds died;  // when the renderer died, from t0
    milliseconds delay;
  } cases[] = {
      {0ms, 0ms}, {1000ms, 0ms}, {2000ms, 0ms},
      // A fourth within the minute waits for the first to leave it.
      {3000ms, 57000ms},
      // That reload, at 60 s, dies at once: the second one leaves the minute at 61 s.
      {60500ms, 500ms},
      {61200ms, 800ms},
      // A page that lived a while is reloaded at once again.
      {300000ms, 0ms},
  };
  PageReloads reloads;
  for (const auto& c : cases) EXPECT_EQ(reloads.next_delay(t0 + c.died), c.delay) << c.died.count();
}

TEST(XdgAutostart, AStartRewritesAnEntryThatNamesAnotherProgram) {
  test::TempDir dir;
  const auto entry = dir / "autostart/app.oskelt.bar.desktop";
  XdgAutostart installed(entry, "/usr/local/bin/oskelt");
  EXPECT_FALSE(*installed.follow_program()) << "autostart off";
  EXPECT_FALSE(std::filesystem::exists(entry));

  ASSERT_TRUE(XdgAutostart(entry, "/home/marie/oskelt/build/app/native/shell/oskelt").enable().ok());
  EXPECT_TRUE(*installed.follow_program());
  const std::string text = *read_whole_file(entry);
  EXPECT_NE(text.find("\nExec=\"/usr/local/bin/oskelt\" \"--hidden\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("build"), std::string::npos) << text;

  // An entry that already names this program is left as it is.
  ASSERT_TRUE(write_whole_file(entry, text + "X-Mark=1\n").ok());
  EXPECT_FALSE(*installed.follow_program());
  EXPECT_EQ(*read_whole_file(entry), text + "X-Mark=1\n");
}

TEST(XdgAutostart, TheDesktopsOffIsReadAndKeptThroughARewrite) {
  test::TempDir dir;
  const auto entry = dir / "autostart/app.oskelt.bar.desktop";
  const std::string stale = "[Desktop Entry]\nType=Application\nExec=\"/old/oskelt\" \"--hidden\"\n";
  struct Case {
    const char* keys;
    bool on;
  } cases[] = {
      {"", true},
      {"Hidden=true\n", false},
      {"Hidden = true\n", false},
      {"Hidden=false\n", true},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"X-GNOME-Autostart-enabled=true\n", true},
      {"X-GNOME-Autostart-enabled=true\nHidden=true\n", false},
      {"[Desktop Action x]\nHidden=true\n", true},  // another group's key
  };
  XdgAutostart installed(entry, "/usr/bin/oskelt");
  std::filesystem::create_directories(entry.parent_path());
  for (const auto& c : cases) {
    ASSERT_TRUE(write_whole_file(entry, stale + c.keys).ok());
    EXPECT_EQ(*installed.is_enabled(), c.on) << c.keys;
    ASSERT_TRUE(*installed.follow_program()) << c.keys;
    const std::string text = *read_whole_file(entry);
    EXPECT_NE(text.find("\nExec=\"/usr/bin/oskelt\" \"--hidden\"\n"), std::string::npos) << text;
    EXPECT_EQ(*installed.is_enabled(), c.on) << text;
  }
  // Switching it on from the settings wins over the desktop's off.
  ASSERT_TRUE(write_whole_file(entry, stale + "Hidden=true\nX-GNOME-Autostart-enabled=false\n").ok());
  ASSERT_TRUE(installed.enable().ok());
  EXPECT_TRUE(*installed.is_enabled());
  EXPECT_NE(read_whole_file(entry)->find("\nIcon=app.oskelt.bar\n"), std::string::npos);
}

TEST(XdgAutostart, FoldersItCreatesAreTheUsersAlone) {
  test::TempDir dir;
  test::Umask open_to_all(0);
  XdgAutostart autostart(dir / "config/autostart/app.oskelt.bar.desktop", "/usr/bin/oskelt");
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(test::mode_of(dir / "config"), 0700);
  EXPECT_EQ(test::mode_of(dir / "config/autostart"), 0700);
}
