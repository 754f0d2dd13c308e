#include "dictation/capture.h"

#include <cmath>
#include <future>
#include <iostream>
#include <thread>

namespace oskelt {

namespace {

using AnswerTx = std::promise<Result<std::uint32_t>>;

template <class T, class Convert>
std::vector<float> downmix(std::span<const T> data, std::uint16_t channels, Convert convert) {
  const std::size_t ch = channels == 0 ? 1 : channels;
  const float divisor = static_cast<float>(ch);
  std::vector<float> mono;
  mono.reserve((data.size() + ch - 1) / ch);
  for (std::size_t i = 0; i < data.size(); i += ch) {
    float sum = 0.0f;
    for (std::size_t c = i; c < i + ch && c < data.size(); ++c) sum += convert(data[c]);
    mono.push_back(sum / divisor);
  }
  return mono;
}

float rms_of(std::span<const float> window) {
  float sum = 0.0f;
  for (float s : window) sum += s * s;
  return std::sqrt(sum / static_cast<float>(window.size()));
}

// Cuts every whole window out of `pending` and judges it; answers the last window's RMS, or a
// negative value when no window was complete.
float analyse_windows(LevelState& level) {
  const std::size_t n = static_cast<std::size_t>(level.sample_rate) * WINDOW_MS / 1000;
  if (n == 0) return -1.0f;  // a rate below 34 Hz gives no window at all
  float last = -1.0f;
  std::size_t offset = 0;
  while (level.pending.size() - offset >= n) {
    const float rms = rms_of(std::span<const float>(level.pending).subspan(offset, n));
    offset += n;
    ++level.windows;
    if (level.windows == 1) level.noise_floor = rms;
    else if (level.windows <= NOISE_FLOOR_WINDOWS)
      level.noise_floor = NOISE_FLOOR_KEEP * level.noise_floor + NOISE_FLOOR_TAKE * rms;
    const float threshold = std::max(SPEECH_FACTOR * level.noise_floor, SPEECH_THRESHOLD_MIN);
    if (rms > threshold) {
      ++level.speech_windows;
      level.silence_ms = 0;
    } else if (level.speech_windows >= SPEECH_WINDOWS_NEEDED) {
      level.silence_ms += WINDOW_MS;
    }
    last = rms;
  }
  level.pending.erase(level.pending.begin(), level.pending.begin() + static_cast<std::ptrdiff_t>(offset));
  return last;
}

bool stop_due(const LevelState& level, std::chrono::steady_clock::time_point now) {
  if (level.speech_windows >= SPEECH_WINDOWS_NEEDED && level.silence_ms >= SILENCE_END_MS) return true;
  return level.speech_windows == 0 && now - level.started > NO_SPEECH_END;
}

nlohmann::ordered_json level_payload(float rms) {
  const float level = std::min(LEVEL_SCALE * rms, 1.0f);
  return std::isfinite(level) ? nlohmann::ordered_json(level) : nlohmann::ordered_json();
}

InputDataCallback data_callback(const InputConfig& config, std::shared_ptr<CaptureSink> sink) {
  switch (config.format) {
    case SampleFormat::f32:
      return [sink](const void* d, std::size_t n) { on_input_f32(*sink, {static_cast<const float*>(d), n}); };
    case SampleFormat::i16:
      return [sink](const void* d, std::size_t n) { on_input_i16(*sink, {static_cast<const std::int16_t*>(d), n}); };
    case SampleFormat::i32:
      return [sink](const void* d, std::size_t n) { on_input_i32(*sink, {static_cast<const std::int32_t*>(d), n}); };
    case SampleFormat::u16:
      return [sink](const void* d, std::size_t n) { on_input_u16(*sink, {static_cast<const std::uint16_t*>(d), n}); };
    case SampleFormat::other:
      break;
  }
  return {};
}

struct CaptureJob {
  AnswerTx answer;
  EventSink* events;
  AudioCapture* audio;
  WakeReceiver stop_rx;
  std::shared_ptr<SampleBuffer> samples;
  std::shared_ptr<std::atomic<bool>> stopped;
  CaptureLimits limits;
  SteadyNow now;
};

void capture_microphone(CaptureJob& job) {
  auto device = job.audio ? job.audio->default_input_device() : nullptr;
  if (!device) return job.answer.set_value(Error{"Aucun micro trouvé"});
  auto config = device->default_input_config();
  if (!config) return job.answer.set_value(Error{"Micro indisponible : " + config.error()});

  auto sink = std::make_shared<CaptureSink>();
  sink->events = job.events;
  sink->level = std::make_shared<Guarded<LevelState>>();
  {
    auto level = sink->level->lock();
    level->started = job.now();
    level->sample_rate = config->sample_rate;
  }
  sink->samples = job.samples;
  sink->stopped = job.stopped;
  sink->channels = config->channels;
  sink->now = job.now;

  // A format the callbacks do not read (24-bit, 8-bit, big-endian…) is asked for as float32 at
  // the device's rate and channels, which the sound server converts to: no format is refused,
  // and a stream that still fails says why in the facility's words.
  InputConfig wanted = *config;
  if (!data_callback(wanted, sink)) wanted.format = SampleFormat::f32;
  auto stream = device->build_input_stream(wanted, data_callback(wanted, sink), on_stream_error);
  if (!stream)
    return job.answer.set_value(Error{"Impossible d'ouvrir le micro : " + stream.error() +
                                      ". Vérifie le micro dans les paramètres du son."});
  if (auto started = (*stream)->start(); !started)
    return job.answer.set_value(Error{"Impossible de démarrer le micro : " + started.error()});
  job.answer.set_value(config->sample_rate);

  // A stop message, the sender's release or the time limit: each ends the capture.
  (void)job.stop_rx.wait_for(job.limits.longest_capture);
  stream->reset();
}

// The thread owns what it was given; all of it is released when the body returns.
void capture_thread_main(CaptureJob job) { capture_microphone(job); }

}  // namespace

std::vector<float> downmix_f32(std::span<const float> data, std::uint16_t channels) {
  return downmix(data, channels, [](float s) { return s; });
}
std::vector<float> downmix_i16(std::span<const std::int16_t> data, std::uint16_t channels) {
  return downmix(data, channels, [](std::int16_t s) { return static_cast<float>(s) * 0x1p-15f; });
}
std::vector<float> downmix_i32(std::span<const std::int32_t> data, std::uint16_t channels) {
  return downmix(data, channels, [](std::int32_t s) { return static_cast<float>(s) * 0x1p-31f; });
}
std::vector<float> downmix_u16(std::span<const std::uint16_t> data, std::uint16_t channels) {
  return downmix(data, channels, [](std::uint16_t s) { return (static_cast<float>(s) - 32768.0f) * 0x1p-15f; });
}

void process_audio_chunk(CaptureSink& sink, std::vector<float> mono) {
  auto level = sink.level->lock();
  level->pending.insert(level->pending.end(), mono.begin(), mono.end());
  const float last_rms = analyse_windows(*level);
  if (last_rms >= 0.0f && sink.events) sink.events->emit_event("dictation-level", level_payload(last_rms));
  if (stop_due(*level, sink.now()) && !sink.stopped->exchange(true) && sink.events)
    sink.events->emit_event("dictation-autostop", nullptr);
  auto samples = sink.samples->lock();
  samples->insert(samples->end(), mono.begin(), mono.end());
}

void on_input_f32(CaptureSink& sink, std::span<const float> data) {
  process_audio_chunk(sink, downmix_f32(data, sink.channels));
}
void on_input_i16(CaptureSink& sink, std::span<const std::int16_t> data) {
  process_audio_chunk(sink, downmix_i16(data, sink.channels));
}
void on_input_i32(CaptureSink& sink, std::span<const std::int32_t> data) {
  process_audio_chunk(sink, downmix_i32(data, sink.channels));
}
void on_input_u16(CaptureSink& sink, std::span<const std::uint16_t> data) {
  process_audio_chunk(sink, downmix_u16(data, sink.channels));
}

void on_stream_error(const std::string& description) { std::cerr << "micro : " << description << std::endl; }

Result<bool> dictation_start(Core& core) {
  DictationState& state = core.dictation;
  auto slot = state.recording.lock();  // held for the whole handshake
  if (slot->has_value()) return true;

  auto [stop_tx, stop_rx] = make_wake_channel();
  auto samples = std::make_shared<SampleBuffer>();
  samples->lock()->reserve(SAMPLES_INITIAL_ROOM);
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  AnswerTx answer_tx;
  auto answer = answer_tx.get_future();
  std::jthread capture(capture_thread_main, CaptureJob{std::move(answer_tx), core.fx.events, core.fx.audio,
                                                       std::move(stop_rx), samples, stopped, state.limits, state.now});

  if (answer.wait_for(state.limits.answer_wait) != std::future_status::ready) {
    capture.detach();  // a device that hangs keeps its thread; the call does not
    return Error{"Le micro ne répond pas"};
  }
  Result<std::uint32_t> rate = Error{"Le micro ne répond pas"};
  try {
    rate = answer.get();
  } catch (const std::future_error&) {  // the thread ended without answering
  }
  if (!rate) return Error{rate.error()};
  *slot = Recording{std::move(capture), std::move(stop_tx), std::move(samples), std::move(stopped), *rate};
  return true;
}

void dictation_cancel(Core& core) {
  std::optional<Recording> taken;
  {
    auto slot = core.dictation.recording.lock();
    taken.swap(*slot);
  }
  if (taken) (void)taken->stop_tx.send();
}

}  // namespace oskelt
