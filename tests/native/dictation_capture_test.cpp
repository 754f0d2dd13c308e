// Recording: the level meter and auto-stop with an injected clock, mono mixing, and the
// start/cancel handshake against a fake microphone.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "command_table.h"
#include "dictation/capture.h"
#include "oskelt_test/call_command.h"
#include "oskelt_test/fakes.h"
#include "oskelt_test/test_core.h"

using namespace oskelt;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// A level meter as a recording at `rate` sets it up, with a clock that moves only when told.
struct Meter {
  explicit Meter(std::uint32_t rate) {
    sink.events = &events;
    sink.level = std::make_shared<Guarded<LevelState>>();
    sink.level->lock()->sample_rate = rate;
    sink.level->lock()->started = start;
    sink.samples = std::make_shared<SampleBuffer>();
    sink.stopped = std::make_shared<std::atomic<bool>>(false);
    sink.now = [this] { return now; };
  }
  // `count` windows of a constant signal (RMS = its value), one callback each.
  void windows(int count, float value) {
    const std::size_t n = sink.level->lock()->sample_rate * 30 / 1000;
    for (int i = 0; i < count; ++i) process_audio_chunk(sink, std::vector<float>(n, value));
  }
  std::size_t autostops() const { return events.named("dictation-autostop").size(); }
  LevelState level() { return *sink.level->lock(); }

  test::RecordingEvents events;
  CaptureSink sink;
  Clock::time_point start = Clock::time_point(100s);
  Clock::time_point now = start;
};

}  // namespace

TEST(LevelMeter, WindowLengthFollowsTheRate) {
  for (auto [rate, window] : {std::pair{16000u, 480u}, {44100u, 1323u}, {48000u, 1440u}}) {
    SCOPED_TRACE(rate);
    Meter m(rate);
    process_audio_chunk(m.sink, std::vector<float>(window - 1, 0.5f));
    EXPECT_TRUE(m.events.named("dictation-level").empty()) << "no complete window, no level";
    process_audio_chunk(m.sink, std::vector<float>(1, 0.5f));
    EXPECT_EQ(m.events.named("dictation-level").size(), 1u);
    EXPECT_EQ(m.level().windows, 1u);
    EXPECT_TRUE(m.level().pending.empty());
    EXPECT_EQ(m.sink.samples->lock()->size(), window) << "every sample is kept";
  }
}

TEST(LevelMeter, OneLevelPerCallbackFromItsLastWindow) {
  Meter m(16000);
  std::vector<float> two(960, 0.01f);
  std::fill(two.begin() + 480, two.end(), 0.05f);
  process_audio_chunk(m.sink, two);
  const auto levels = m.events.named("dictation-level");
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_NEAR(levels[0].payload.get<double>(), 0.6, 1e-5);  // 12 × 0.05
  EXPECT_EQ(m.level().windows, 2u);
}

TEST(LevelMeter, LevelScaleStopsAtOne) {
  for (auto [rms, shown] : {std::pair{0.0f, 0.0}, {1.0f / 24, 0.5}, {1.0f / 12, 1.0}, {0.9f, 1.0}}) {
    Meter m(16000);
    m.windows(1, rms);
    EXPECT_NEAR(m.events.named("dictation-level").at(0).payload.get<double>(), shown, 1e-5) << rms;
  }
}

TEST(LevelMeter, NoiseFloorFromTheFirstTenWindows) {
  Meter m(16000);
  m.windows(1, 0.01f);
  EXPECT_NEAR(m.level().noise_floor, 0.01f, 1e-6);
  m.windows(1, 0.02f);
  EXPECT_NEAR(m.level().noise_floor, 0.7f * 0.01f + 0.3f * 0.02f, 1e-6);
  m.windows(8, 0.0f);
  const float floor_after_ten = m.level().noise_floor;
  m.windows(5, 0.5f);
  EXPECT_FLOAT_EQ(m.level().noise_floor, floor_after_ten) << "the 11th window on leaves it";
}

TEST(LevelMeter, DigitalSilenceLeavesTheMinimumThreshold) {
  Meter m(16000);
  m.windows(10, 0.0f);
  EXPECT_EQ(m.level().noise_floor, 0.0f);
  m.windows(1, 0.0119f);
  EXPECT_EQ(m.level().speech_windows, 0u);
  m.windows(1, 0.0121f);
  EXPECT_EQ(m.level().speech_windows, 1u);
}

TEST(LevelMeter, SilenceEndsTheRecordingOnlyAfterSevenSpeechWindows) {
  Meter few(16000);
  few.windows(10, 0.0f);
  few.windows(6, 0.3f);
  few.windows(200, 0.0f);
  EXPECT_EQ(few.level().silence_ms, 0u) << "quiet counts nothing before seven speech windows";
  EXPECT_EQ(few.autostops(), 0u);

  Meter m(16000);
  m.windows(10, 0.0f);
  m.windows(7, 0.3f);
  m.windows(39, 0.0f);
  EXPECT_EQ(m.level().silence_ms, 1170u);
  EXPECT_EQ(m.autostops(), 0u);
  m.windows(1, 0.3f);
  EXPECT_EQ(m.level().silence_ms, 0u) << "one loud window starts the count again";
  m.windows(39, 0.0f);
  EXPECT_EQ(m.autostops(), 0u);
  m.windows(1, 0.0f);
  EXPECT_EQ(m.autostops(), 1u) << "the 40th quiet window";
  EXPECT_TRUE(*m.sink.stopped);
  m.windows(50, 0.0f);
  EXPECT_EQ(m.autostops(), 1u) << "told once per recording";
}

TEST(LevelMeter, NoSpeechForEightSecondsEndsIt) {
  Meter m(16000);
  m.windows(20, 0.0f);
  m.now = m.start + 8000ms;
  process_audio_chunk(m.sink, std::vector<float>(10, 0.0f));
  EXPECT_EQ(m.autostops(), 0u);
  m.now = m.start + 8001ms;
  process_audio_chunk(m.sink, std::vector<float>(10, 0.0f));
  EXPECT_EQ(m.autostops(), 1u) << "checked even when the callback completes no window";
  EXPECT_TRUE(m.events.named("dictation-level").size() == 20u);
}

TEST(LevelMeter, NoAutostopOnceTheRecordingWasStopped) {
  Meter m(16000);
  *m.sink.stopped = true;  // the transcription has taken it
  m.now = m.start + 9s;
  m.windows(1, 0.0f);
  EXPECT_EQ(m.autostops(), 0u);
}

TEST(MonoMixing, EachFormatsConversionAndFrames) {
  EXPECT_EQ(downmix_f32(std::vector<float>{0.5f, -0.5f, 1.0f, 0.0f}, 2), (std::vector<float>{0.0f, 0.5f}));
  EXPECT_EQ(downmix_f32(std::vector<float>{0.3f, 0.1f, 0.6f}, 2), (std::vector<float>{0.2f, 0.3f}))
      << "a trailing short frame is still divided by the channel count";
  EXPECT_EQ(downmix_i16(std::vector<std::int16_t>{16384, -32768}, 1), (std::vector<float>{0.5f, -1.0f}));
  EXPECT_EQ(downmix_i32(std::vector<std::int32_t>{1 << 30, INT32_MIN}, 1), (std::vector<float>{0.5f, -1.0f}));
  EXPECT_EQ(downmix_u16(std::vector<std::uint16_t>{32768, 0, 49152}, 1), (std::vector<float>{0.0f, -1.0f, 0.5f}));
}

TEST(MonoMixing, UnsignedCallbackKeepsMidScaleAsSilence) {
  Meter m(16000);
  m.sink.channels = 2;
  on_input_u16(m.sink, std::vector<std::uint16_t>(960, 32768));
  EXPECT_EQ(*m.sink.samples->lock(), std::vector<float>(480, 0.0f));
  EXPECT_EQ(m.events.named("dictation-level").at(0).payload.get<double>(), 0.0);
}

namespace {

struct Recorder : test::TestCore {
  Recorder() {
    core().fx.audio = &audio;
    // The fake always answers: only the test of a device that hangs meets a short wait.
    core().dictation.limits.answer_wait = std::chrono::minutes(10);
    add_core_commands(dispatcher, setup.core);
  }
  Answer call(const std::string& cmd) { return *test::call_command(dispatcher, cmd); }

  test::FakeAudio audio;
  test::ThreadPool pool{2};
  Dispatcher dispatcher{pool};
};

}  // namespace

TEST(DictationStart, RecordsUntilCancelled) {
  Recorder r;
  const Answer started = r.call("dictation_start");
  EXPECT_TRUE(started.ok) << started.text;
  EXPECT_EQ(started.text, "null");
  {
    auto slot = r.core().dictation.recording.lock();
    ASSERT_TRUE(slot->has_value());
    EXPECT_EQ((*slot)->sample_rate, 48000u);
    EXPECT_GE((*slot)->samples->lock()->capacity(), 480000u);
  }
  ASSERT_TRUE(r.audio.wait_for_stream(60s));
  EXPECT_TRUE(r.audio.feed(std::vector<float>(2880, 0.25f)));
  EXPECT_EQ(r.events.named("dictation-level").size(), 1u);
  EXPECT_EQ((*r.core().dictation.recording.lock())->samples->lock()->size(), 1440u) << "stereo mixed to mono";

  EXPECT_EQ(r.call("dictation_start").text, "null") << "a second start leaves the running one";
  EXPECT_EQ(r.audio.devices_found, 1);

  EXPECT_EQ(r.call("dictation_cancel").text, "null");
  EXPECT_FALSE(r.core().dictation.recording.lock()->has_value());
  EXPECT_TRUE(r.audio.wait_for_releases(1, 60s)) << "the capture thread releases the stream";
  EXPECT_EQ(r.audio.streams_released, 1);
  EXPECT_EQ(r.call("dictation_cancel").text, "null") << "nothing recording";
}

TEST(DictationStart, AFormatTheMeterDoesNotReadIsAskedForAsFloat) {
  for (const SampleFormat native : {SampleFormat::f32, SampleFormat::i16, SampleFormat::other}) {
    Recorder r;
    r.audio.config = InputConfig{2, 44100, native};
    const Answer started = r.call("dictation_start");
    ASSERT_TRUE(started.ok) << started.text;
    ASSERT_TRUE(r.audio.wait_for_stream(60s));
    EXPECT_EQ(r.audio.built_format, native == SampleFormat::other ? SampleFormat::f32 : native)
        << "a format the meter reads is kept";
    EXPECT_EQ((*r.core().dictation.recording.lock())->sample_rate, 44100u) << "at the device's own rate";
    if (native == SampleFormat::other) {
      EXPECT_TRUE(r.audio.feed(std::vector<float>(2646, 0.25f)));
      EXPECT_EQ((*r.core().dictation.recording.lock())->samples->lock()->size(), 1323u);
      EXPECT_EQ(r.events.named("dictation-level").size(), 1u);
    }
    EXPECT_EQ(r.call("dictation_cancel").text, "null");
  }
}

TEST(DictationStart, FailuresLeaveNoRecording) {
  struct Case {
    const char* what;
    std::function<void(test::FakeAudio&)> setup;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no device", [](test::FakeAudio& a) { a.has_device = false; }, "Aucun micro trouvé"},
      {"no configuration", [](test::FakeAudio& a) { a.config = Error{"Connection refused"}; },
       "Micro indisponible : Connection refused"},
      {"24-bit samples asked for as float, refused for another reason",
       [](test::FakeAudio& a) {
         a.config = InputConfig{8, 48000, SampleFormat::other};
         a.build_error = "Invalid argument";
       },
       "Impossible d'ouvrir le micro : Invalid argument. Vérifie le micro dans les paramètres du son."},
      {"stream refused", [](test::FakeAudio& a) { a.build_error = "Access denied"; },
       "Impossible d'ouvrir le micro : Access denied. Vérifie le micro dans les paramètres du son."},
      {"start refused", [](test::FakeAudio& a) { a.start_error = "Bad state"; },
       "Impossible de démarrer le micro : Bad state"},
      {"no answer in time", [](test::FakeAudio& a) { a.hold_finding(); }, "Le micro ne répond pas"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r;
    const bool hangs = c.what == std::string("no answer in time");
    if (hangs) r.core().dictation.limits.answer_wait = 1ms;
    c.setup(r.audio);
    const Answer a = r.call("dictation_start");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, c.text);
    EXPECT_FALSE(r.core().dictation.recording.lock()->has_value());
    if (hangs) {
      // The late capture thread finds its stop channel gone and releases the stream at once.
      r.audio.release_finding();
      EXPECT_TRUE(r.audio.wait_for_releases(1, 60s));
      EXPECT_EQ(r.audio.streams_released, 1);
    }
  }
}

TEST(DictationStart, CaptureLimitEndsTheStreamButKeepsTheRecording) {
  Recorder r;
  r.core().dictation.limits.longest_capture = 50ms;
  ASSERT_EQ(r.call("dictation_start").text, "null");
  EXPECT_TRUE(r.audio.wait_for_releases(1, 60s));
  EXPECT_FALSE(r.audio.feed(std::vector<float>(100, 0.1f))) << "no more samples";
  EXPECT_TRUE(r.core().dictation.recording.lock()->has_value()) << "kept for dictation_stop";
}
