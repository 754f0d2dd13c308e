#pragma once
// The microphone through the PulseAudio client API (PipeWire serves it too): the server's
// default source, its sample spec as the default input configuration, record streams on a
// threaded main loop whose thread runs the callbacks. Streams keep the source's own rate,
// channel count and channel map, so every channel arrives as the source has it. Float32, s16 and
// s32 (little-endian) map to the core's formats; any other is reported as `other`, and a stream
// asked for in float32 is converted by the server.

#include <string>

#include "platform/audio_capture.h"

namespace oskelt {

class PulseCapture final : public AudioCapture {
 public:
  // `server`: a PulseAudio server address ("unix:/run/…/native"); empty: the usual one
  // (PULSE_SERVER, then the user's session server). The server is never started on demand.
  explicit PulseCapture(std::string server = {}) : server_(std::move(server)) {}
  std::unique_ptr<AudioInputDevice> default_input_device() override;

 private:
  std::string server_;
};

}  // namespace oskelt
