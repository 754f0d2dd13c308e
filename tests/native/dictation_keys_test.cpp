// dictate: the four key events of the desktop's voice typing shortcut, through a recording
// sender and through XTest on a real X server.
#include <gtest/gtest.h>

#include "command_table.h"
#include "dictation/voice_typing.h"
#include "oskelt_test/child_process.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/xtest_keys.h"

using namespace oskelt;
using namespace std::chrono_literals;

TEST(VoiceTyping, SendsSuperHInOneBurstAndNeedsAllFourAccepted) {
  test::RecordingKeys keys;
  EXPECT_TRUE(dictate(&keys));
  ASSERT_EQ(keys.bursts.size(), 1u);
  const auto& burst = keys.bursts[0];
  ASSERT_EQ(burst.size(), 4u);
  EXPECT_TRUE(burst[0].key == Key::super_left && burst[0].down);
  EXPECT_TRUE(burst[1].key == Key::h && burst[1].down);
  EXPECT_TRUE(burst[2].key == Key::h && !burst[2].down);
  EXPECT_TRUE(burst[3].key == Key::super_left && !burst[3].down);

  for (std::size_t accepted = 0; accepted < 4; ++accepted) {
    keys.accepting = accepted;
    const auto r = dictate(&keys);
    ASSERT_FALSE(r) << accepted;
    EXPECT_EQ(r.error(), "Impossible de lancer la saisie vocale du système");
  }
  EXPECT_FALSE(dictate(nullptr));
}

TEST(VoiceTyping, XTestOnARealServer) {
  test::ChildProcess xvfb({"/usr/bin/Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
  const auto display = xvfb.read_line(10s);
  ASSERT_TRUE(display) << "Xvfb did not start";
  XTestKeys keys(":" + *display);
  EXPECT_EQ(keys.send(VOICE_TYPING_KEYS), 4u);
  EXPECT_TRUE(dictate(&keys));

  XTestKeys nowhere(":" + std::to_string(std::stoi(*display) + 5000));
  EXPECT_EQ(nowhere.send(VOICE_TYPING_KEYS), 0u) << "no display";
}
