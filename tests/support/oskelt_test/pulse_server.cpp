#include "oskelt_test/pulse_server.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>

namespace oskelt::test {

namespace {

// Runs a program to its end with its output discarded; true when it exits with 0. A shell
// reports the exit status on the output, where ChildProcess can read it.
bool run_to_end(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  std::vector<std::string> full{"/bin/sh", "-c", "\"$@\" >/dev/null 2>&1; echo $?", "sh"};
  full.insert(full.end(), argv.begin(), argv.end());
  ChildProcess child(full);
  const auto line = child.read_line(limit);
  return line && *line == "0";
}

}  // namespace

PulseServer::PulseServer(const std::string& format, unsigned rate, unsigned channels, const std::string& channel_map)
    : rate_(rate), channels_(channels), channel_map_(channel_map) {
  chmod(dir_.path().c_str(), 0700);
  const std::string folder = dir_.path().string();
  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/env", "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder, "XDG_CONFIG_HOME=" + folder,
      "/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
      "--log-target=file:" + folder + "/pulseaudio.log",
      "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + folder + "/native",
      "-L", "module-null-sink sink_name=t format=" + format + " rate=" + std::to_string(rate) +
                " channels=" + std::to_string(channels) +
                (channel_map.empty() ? "" : " channel_map=" + channel_map)});
  for (int i = 0; i < 200 && !running_; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (std::filesystem::exists(dir_ / "native"))
      running_ = run_to_end({"/usr/bin/pactl", "-s", address(), "set-default-source", "t.monitor"},
                            std::chrono::seconds(5));
  }
}

PulseServer::~PulseServer() { stop(); }

void PulseServer::stop() {
  running_ = false;
  process_.reset();
}

std::string PulseServer::address() const { return "unix:" + (dir_ / "native").string(); }

bool PulseServer::speak_to_file(const std::string& text, const std::filesystem::path& wav) const {
  return run_to_end({"/usr/bin/espeak-ng", "-v", "fr", "-w", wav.string(), text}, std::chrono::seconds(30));
}

bool PulseServer::play(const std::filesystem::path& wav) const {
  return run_to_end({"/usr/bin/paplay", "-s", address(), "-d", "t", wav.string()}, std::chrono::seconds(60));
}

bool PulseServer::play_tone_in_first_channel(float peak, std::chrono::milliseconds length) const {
  const auto raw = dir_ / "tone.raw";
  {
    std::ofstream out(raw, std::ios::binary);
    const std::size_t frames = static_cast<std::size_t>(rate_) * static_cast<std::size_t>(length.count()) / 1000;
    std::vector<float> frame(channels_, 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
      frame[0] = peak * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate_));
      out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size() * sizeof(float)));
    }
    if (!out) return false;
  }
  std::vector<std::string> argv{"/usr/bin/pacat", "-p", "-s", address(), "-d", "t", "--raw", "--format=float32le",
                                "--rate=" + std::to_string(rate_), "--channels=" + std::to_string(channels_)};
  if (!channel_map_.empty()) argv.push_back("--channel-map=" + channel_map_);
  argv.push_back(raw.string());
  return run_to_end(argv, std::chrono::seconds(60));
}

}  // namespace oskelt::test
