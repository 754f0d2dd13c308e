#include "oskelt_test/pulse_server.h"

#include <sys/stat.h>

#include <chrono>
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

PulseServer::PulseServer(const std::string& format, unsigned rate, unsigned channels) {
  chmod(dir_.path().c_str(), 0700);
  const std::string folder = dir_.path().string();
  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/env", "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder, "XDG_CONFIG_HOME=" + folder,
      "/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
      "--log-target=file:" + folder + "/pulseaudio.log",
      "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + folder + "/native",
      "-L", "module-null-sink sink_name=t format=" + format + " rate=" + std::to_string(rate) +
                " channels=" + std::to_string(channels)});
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

}  // namespace oskelt::test
