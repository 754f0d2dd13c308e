#pragma once
// The dictation half of Core: the recording in progress, the loaded speech model, the
// one-download-at-a-time flag and the model files' digests found this run, each with its own
// lock (or atomic). The `recording` lock is never taken while a `samples` lock or a level
// meter's lock is held.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "state/model_source.h"
#include "util/guarded.h"
#include "util/wake_channel.h"

struct whisper_context;

namespace oskelt {

// The mono signal of one recording at the device rate, shared by the recording and the audio
// callback.
using SampleBuffer = Guarded<std::vector<float>>;

struct Recording {
  // Joined when the recording ends (after stop_tx below is released), so the stream is closed
  // and the microphone let go before a stop, a cancel or the program's end goes on.
  std::jthread capture;
  WakeSender stop_tx;  // the capture thread waits on the other end
  std::shared_ptr<SampleBuffer> samples;
  std::shared_ptr<std::atomic<bool>> stopped;
  std::uint32_t sample_rate = 0;
};

// A loaded whisper context, freed when its last holder lets it go.
using WhisperContextRef = std::shared_ptr<whisper_context>;

struct LoadedModel {
  std::string name;  // the model name it was loaded for
  WhisperContextRef context;
};

using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// The waits of a recording; tests shorten them.
struct CaptureLimits {
  std::chrono::milliseconds answer_wait{5000};      // dictation_start waits this long for the device
  std::chrono::milliseconds longest_capture{90000};  // the capture thread releases the stream then
};

// The digest found in a model file, with what identifies that version of the file, so that a
// file is hashed once per run however often it is loaded.
struct ModelFileDigest {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t mtime_ns = 0;
  std::string sha256;
};

struct DictationState {
  Guarded<std::optional<Recording>> recording;
  Guarded<std::optional<LoadedModel>> model;
  std::atomic<bool> downloading{false};
  Guarded<std::map<std::string, ModelFileDigest>> file_digests;  // by model file path

  // Fixed before any dictation starts; tests change them right after building Core.
  ModelSource model_source = default_model_source();
  CaptureLimits limits;
  unsigned threads = 0;  // whisper.cpp's threads; 0: the hardware's count (see transcribe.h)
  SteadyNow now = [] { return std::chrono::steady_clock::now(); };
};

}  // namespace oskelt
