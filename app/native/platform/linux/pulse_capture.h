#pragma once
// The microphone through the PulseAudio client API (PipeWire serves it too): the server's
// default source, its sample spec as the default input configuration, record streams on a
// threaded main loop whose thread runs the callbacks. Float32, s16 and s32 (little-endian) map
// to the core's formats; any other spec is reported under PulseAudio's own name ("s24le"), and a
// stream asked for in float32 at its rate and channels is converted by the server.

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
