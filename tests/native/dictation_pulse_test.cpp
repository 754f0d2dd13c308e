// Recording for real: a private PulseAudio server whose null sink's monitor is the microphone,
// with espeak-ng speech played into the sink.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "dictation/capture.h"
#include "oskelt_test/pulse_server.h"
#include "oskelt_test/test_core.h"
#include "platform/linux/pulse_capture.h"

using namespace oskelt;
using namespace std::chrono_literals;

namespace {

struct PulseRecorder : test::TestCore {
  explicit PulseRecorder(const std::string& server) : capture(server) { core().fx.audio = &capture; }
  PulseCapture capture;
};

std::size_t recorded_samples(Core& core) {
  auto slot = core.dictation.recording.lock();
  return slot->has_value() ? (*slot)->samples->lock()->size() : 0;
}

double loudest(const std::vector<test::RecordedEvent>& levels) {
  double top = 0;
  for (const auto& e : levels)
    if (e.payload.is_number()) top = std::max(top, e.payload.get<double>());
  return top;
}

}  // namespace

TEST(PulseCapture, SpeechShowsLevelsThenStopsByItselfAfterIt) {
  test::PulseServer server("s16le", 44100, 2);
  ASSERT_TRUE(server.running());
  PulseRecorder r(server.address());
  const auto wav = r.dir / "parole.wav";
  ASSERT_TRUE(server.speak_to_file("Bonjour, je voudrais noter une idée pour demain matin.", wav));

  ASSERT_TRUE(dictation_start(r.core())) << "the monitor source opens";
  EXPECT_EQ((*r.core().dictation.recording.lock())->sample_rate, 44100u);
  ASSERT_TRUE(r.events.wait_for("dictation-level", 10, 60s)) << "silence flows before the speech";
  EXPECT_TRUE(r.events.named("dictation-autostop").empty());

  ASSERT_TRUE(server.play(wav));
  ASSERT_TRUE(r.events.wait_for("dictation-autostop", 1, 60s)) << "the quiet after the speech ends it";
  EXPECT_GT(loudest(r.events.named("dictation-level")), 0.1) << "the speech moved the meter";
  EXPECT_GT(recorded_samples(r.core()), 44100u) << "more than a second of speech at the source's rate";
  EXPECT_EQ(r.events.named("dictation-autostop").size(), 1u);
  dictation_cancel(r.core());
  EXPECT_FALSE(r.core().dictation.recording.lock()->has_value());
}

TEST(PulseCapture, SourceFormatsAndRates) {
  struct Case {
    const char* format;
    unsigned rate, channels;
  };
  // The server converts a format the meter does not read (24-bit, 8-bit, big-endian) to float.
  for (const Case& c : {Case{"float32le", 48000, 1}, Case{"s32le", 16000, 2}, Case{"s24le", 48000, 2},
                        Case{"s24-32le", 44100, 2}, Case{"u8", 8000, 1}, Case{"s16be", 22050, 1}}) {
    SCOPED_TRACE(c.format);
    test::PulseServer server(c.format, c.rate, c.channels);
    ASSERT_TRUE(server.running());
    PulseRecorder r(server.address());
    const auto started = dictation_start(r.core());
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ((*r.core().dictation.recording.lock())->sample_rate, c.rate);
    ASSERT_TRUE(r.events.wait_for("dictation-level", 5, 60s));
    dictation_cancel(r.core());
  }
}

namespace {

struct Layout {
  const char* format;
  unsigned rate, channels;
  const char* map;
};

// Records a tone played in the first channel only of a source of that layout: whatever the
// layout, the recorded signal is the mean of all channels, so its peak is the tone's divided by
// the channel count, and the meter shows that.
void expect_mean_of_channels(const Layout& c) {
  SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.channels) + " " + c.map);
  test::PulseServer server(c.format, c.rate, c.channels, c.map);
  ASSERT_TRUE(server.running());
  PulseRecorder r(server.address());
  const auto started = dictation_start(r.core());
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(r.events.wait_for("dictation-level", 3, 10s));

  constexpr float tone_peak = 0.2f;
  ASSERT_TRUE(server.play_tone_in_first_channel(tone_peak, 600ms));
  // Played means through the sink: a few more windows bring the rest of it from the monitor.
  ASSERT_TRUE(r.events.wait_for("dictation-level", r.events.named("dictation-level").size() + 10, 10s));
  float peak = 0;
  {
    auto recording = r.core().dictation.recording.lock();
    auto samples = (*recording)->samples->lock();
    for (float s : *samples) peak = std::max(peak, std::abs(s));
  }
  const float mean_peak = tone_peak / static_cast<float>(c.channels);
  EXPECT_NEAR(peak, mean_peak, mean_peak * 0.08f);
  const double level = std::min(12.0 * mean_peak / std::sqrt(2.0), 1.0);
  EXPECT_NEAR(loudest(r.events.named("dictation-level")), level, level * 0.1);
  dictation_cancel(r.core());
}

}  // namespace

TEST(PulseCapture, EveryChannelLayoutMixesToTheMeanOfItsChannels) {
  const char* surround71 = "front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right";
  for (const Layout& c : {Layout{"s16le", 48000, 2, "aux0,aux1"}, Layout{"float32le", 48000, 4, "aux0,aux1,aux2,aux3"},
                          Layout{"float32le", 48000, 7, "front-left,front-right,front-center,lfe,rear-center,side-left,side-right"},
                          Layout{"float32le", 44100, 8, surround71}, Layout{"s24le", 48000, 8, surround71},
                          Layout{"u8", 16000, 7, "aux0,aux1,aux2,aux3,aux4,aux5,aux6"},
                          Layout{"s16le", 48000, 3, "front-left,front-right,lfe"},
                          Layout{"s16le", 48000, 4, "front-left,front-right,rear-left,rear-right"},
                          Layout{"float32le", 48000, 6, "front-left,front-right,front-center,lfe,side-left,side-right"}})
    expect_mean_of_channels(c);
}

TEST(PulseCapture, NoServerMeansNoMicrophone) {
  test::TempDir dir;
  PulseRecorder r("unix:" + (dir / "native").string());
  const auto started = dictation_start(r.core());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Aucun micro trouvé");
}

TEST(PulseCapture, ServerGoneMidRecordingKeepsWhatWasCaptured) {
  auto server = std::make_unique<test::PulseServer>();
  ASSERT_TRUE(server->running());
  PulseRecorder r(server->address());
  ASSERT_TRUE(dictation_start(r.core()));
  ASSERT_TRUE(r.events.wait_for("dictation-level", 5, 60s));
  server->stop();
  const std::size_t kept = recorded_samples(r.core());
  EXPECT_GT(kept, 0u);
  EXPECT_TRUE(r.core().dictation.recording.lock()->has_value()) << "the recording stays until it is ended";
  dictation_cancel(r.core());

  const auto again = dictation_start(r.core());
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Aucun micro trouvé");
}
