#pragma once
// The microphone: the default input device, its default input configuration and input streams
// on it. A stream's callbacks run on the facility's own thread; releasing the stream (its
// destructor) stops capture, and no callback runs once it has returned. Failures carry the
// facility's own description.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "util/result.h"

namespace oskelt {

enum class SampleFormat { f32, i16, i32, u16, other };

struct InputConfig {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::other;  // other: one the facility converts to f32 on request
};

// Interleaved samples of the stream's format: `count` values (not frames) at `data`.
using InputDataCallback = std::function<void(const void* data, std::size_t count)>;
using StreamErrorCallback = std::function<void(const std::string& description)>;

class AudioInputStream {
 public:
  virtual ~AudioInputStream() = default;  // releases the stream
  virtual Result<bool> start() = 0;
};

class AudioInputDevice {
 public:
  virtual ~AudioInputDevice() = default;
  virtual Result<InputConfig> default_input_config() = 0;
  // A stream with the configuration's channel count, rate and format, not yet started.
  virtual Result<std::unique_ptr<AudioInputStream>> build_input_stream(const InputConfig& config,
                                                                       InputDataCallback data,
                                                                       StreamErrorCallback error) = 0;
};

class AudioCapture {
 public:
  virtual ~AudioCapture() = default;
  // Nothing when there is no default input device (or no audio service at all).
  virtual std::unique_ptr<AudioInputDevice> default_input_device() = 0;
};

}  // namespace oskelt
