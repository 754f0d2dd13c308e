#pragma once
// A private PulseAudio server for tests: its own runtime folder, one null sink "t" whose monitor
// is the default source, no module that reaches the machine's audio. Speech made by espeak-ng
// and played into the sink comes out of that source as a microphone would give it. Ending the
// object stops this server only.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "oskelt_test/child_process.h"
#include "oskelt_test/fakes.h"

namespace oskelt::test {

class PulseServer {
 public:
  // The sink's sample format, rate and channels as PulseAudio names them ("s16le", "float32le"),
  // and its channel map ("aux0,aux1"; empty: PulseAudio's default for that count).
  explicit PulseServer(const std::string& format = "s16le", unsigned rate = 44100, unsigned channels = 2,
                       const std::string& channel_map = {});
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;

  bool running() const { return running_; }
  std::string address() const;  // "unix:<folder>/native"
  // Stops the server now (a microphone that vanishes).
  void stop();

  // Speaks the French text into a WAV file with espeak-ng.
  bool speak_to_file(const std::string& text, const std::filesystem::path& wav) const;
  // Plays the file into the sink and waits until it has been played.
  bool play(const std::filesystem::path& wav) const;
  // Plays a sine of that peak in the sink's first channel only, the others silent, in the sink's
  // own layout (nothing remixed on the way in), and waits until it has been played.
  bool play_tone_in_first_channel(float peak, std::chrono::milliseconds length) const;

 private:
  unsigned rate_, channels_;
  std::string channel_map_;
  TempDir dir_;
  std::unique_ptr<ChildProcess> process_;
  bool running_ = false;
};

}  // namespace oskelt::test
