#pragma once
// Recording from the default microphone: dictation_start and dictation_cancel, the capture
// thread, the audio callbacks with their mono mixing, and the level meter that tells the page
// how loud the speaker is ("dictation-level") and when they have finished
// ("dictation-autostop", at most once per recording).
//
// The callbacks run on the audio facility's thread. Each takes its level meter's lock, then the
// samples' lock inside it; nothing takes the `recording` lock while holding either.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/events.h"
#include "state/core.h"
#include "state/dictation_state.h"

namespace oskelt {

inline constexpr std::size_t SAMPLES_INITIAL_ROOM = 480'000;  // 10 s at 48 kHz
inline constexpr std::uint32_t WINDOW_MS = 30;
inline constexpr std::uint32_t NOISE_FLOOR_WINDOWS = 10;
inline constexpr float NOISE_FLOOR_KEEP = 0.7f;
inline constexpr float NOISE_FLOOR_TAKE = 0.3f;
inline constexpr float SPEECH_FACTOR = 3.0f;
inline constexpr float SPEECH_THRESHOLD_MIN = 0.012f;
inline constexpr std::uint32_t SPEECH_WINDOWS_NEEDED = 7;
inline constexpr std::uint32_t SILENCE_END_MS = 1200;
inline constexpr std::chrono::milliseconds NO_SPEECH_END{8000};
inline constexpr float LEVEL_SCALE = 12.0f;

// The level meter of one recording, behind one lock.
struct LevelState {
  std::vector<float> pending;
  std::chrono::steady_clock::time_point started;
  std::uint32_t sample_rate = 0;
  float noise_floor = 0.0f;
  std::uint32_t windows = 0;
  std::uint32_t speech_windows = 0;
  std::uint32_t silence_ms = 0;
};

// What each data callback holds.
struct CaptureSink {
  EventSink* events = nullptr;
  std::shared_ptr<Guarded<LevelState>> level;
  std::shared_ptr<SampleBuffer> samples;
  std::shared_ptr<std::atomic<bool>> stopped;
  std::uint16_t channels = 1;
  SteadyNow now;
};

// Mono mixing: each frame of `channels` interleaved samples gives their converted sum divided
// by the channel count (a trailing short frame is still divided by the full count).
std::vector<float> downmix_f32(std::span<const float> data, std::uint16_t channels);
std::vector<float> downmix_i16(std::span<const std::int16_t> data, std::uint16_t channels);
std::vector<float> downmix_i32(std::span<const std::int32_t> data, std::uint16_t channels);
std::vector<float> downmix_u16(std::span<const std::uint16_t> data, std::uint16_t channels);

// The level meter, the auto-stop test and the append to the samples, for one buffer's mono values.
void process_audio_chunk(CaptureSink& sink, std::vector<float> mono);

void on_input_f32(CaptureSink& sink, std::span<const float> data);
void on_input_i16(CaptureSink& sink, std::span<const std::int16_t> data);
void on_input_i32(CaptureSink& sink, std::span<const std::int32_t> data);
void on_input_u16(CaptureSink& sink, std::span<const std::uint16_t> data);
void on_stream_error(const std::string& description);

// Answers nothing once the recording runs (or when one already ran), else the text for the user.
// Blocks the caller until the device answers, at most the state's answer wait.
Result<bool> dictation_start(Core& core);
// Drops the recording, if any, without transcribing it.
void dictation_cancel(Core& core);

}  // namespace oskelt
