// dictation_bench: figures for voice dictation.
//   (a) stop_and_transcribe on a 10 s speech recording (espeak-ng, brought to 16 kHz as a
//       recording is) beside whisper.cpp's own command-line program on the same 16 kHz signal,
//       with the same model, language, decoding, thread count and context parameters (no flash
//       attention, as the program loads its models); both on a loaded model. Goal: at most 1.0x.
//       The program's own steps (resampling, the run state) are timed alone beside it, and the
//       command-line program with its own defaults (flash attention) is shown for reference;
//   (b) the capture path's cost per second of audio (the data callback at 48 kHz stereo);
//   (c) the memory a loaded model adds.
// The model is the tiny test model that always says one word (a confident decode, as a real
// model's on speech; random words would spend the run in temperature fallbacks), unless
// OSKELT_BENCH_MODEL names a real model file.
// Usage: dictation_bench [runs (5)]

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>

#include <whisper.h>

#include "dictation/capture.h"
#include "dictation/models.h"
#include "dictation/transcribe.h"
#include "oskelt_test/test_core.h"
#include "oskelt_test/tiny_model.h"
#include "util/files.h"
#include "util/sha256.h"

using namespace oskelt;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr double SECONDS = 10.0;

double ms_since(Steady::time_point start) { return std::chrono::duration<double, std::milli>(Steady::now() - start).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::uint32_t u32_at(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The mono 16-bit PCM samples of a WAV file, and its rate.
bool read_wav(const fs::path& path, std::vector<float>& out, std::uint32_t& rate) {
  const auto bytes = read_whole_file(path);
  if (!bytes || bytes->size() < 12 || bytes->compare(0, 4, "RIFF") != 0) return false;
  for (std::size_t at = 12; at + 8 <= bytes->size();) {
    const std::string id = bytes->substr(at, 4);
    const std::uint32_t size = u32_at(*bytes, at + 4);
    if (id == "fmt ") rate = u32_at(*bytes, at + 12);
    if (id == "data") {
      const std::size_t n = std::min<std::size_t>(size, bytes->size() - at - 8) / 2;
      out.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        std::int16_t s;
        std::memcpy(&s, bytes->data() + at + 8 + 2 * i, 2);
        out[i] = s / 32768.0f;
      }
      return rate != 0;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

// A 32-bit float mono WAV file, which whisper.cpp's program reads without conversion.
void write_float_wav(const fs::path& path, const std::vector<float>& samples, std::uint32_t rate) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto data = static_cast<std::uint32_t>(samples.size() * 4);
  out << "RIFF";
  u32(36 + data);
  out << "WAVEfmt ";
  u32(16), u16(3), u16(1), u32(rate), u32(rate * 4), u16(4), u16(32);
  out << "data";
  u32(data);
  out.write(reinterpret_cast<const char*>(samples.data()), data);
}

long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Runs whisper.cpp's program once; its own timings: total minus loading, in ms.
std::optional<double> cli_run_ms(const fs::path& model, const fs::path& wav, int threads, const std::string& lang,
                                 const std::string& options) {
  const std::string command = std::string(OSKELT_WHISPER_CLI) + " -m " + model.string() + " -f " + wav.string() +
                              " -l " + lang + " -t " + std::to_string(threads) + " -bs 1 -bo 1 -nt " + options +
                              " 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pclose(pipe) != 0) return std::nullopt;
  std::smatch load, total;
  static const std::regex load_re(R"(load time =\s*([0-9.]+) ms)"), total_re(R"(total time =\s*([0-9.]+) ms)");
  if (!std::regex_search(output, load, load_re) || !std::regex_search(output, total, total_re)) return std::nullopt;
  return std::stod(total[1]) - std::stod(load[1]);
}

// Puts a finished recording into the slot, as the capture leaves it.
void put_recording(Core& core, const std::vector<float>& samples, std::uint32_t rate) {
  auto buffer = std::make_shared<SampleBuffer>();
  *buffer->lock() = samples;
  *core.dictation.recording.lock() = Recording{{}, WakeSender{}, buffer, std::make_shared<std::atomic<bool>>(false), rate};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  test::TestCore t;
  Core& core = t.core();
  const fs::path models = core.data_dir / "models";
  fs::create_directories(models);
  const fs::path model = models / "ggml-base.bin";
  if (const char* real = std::getenv("OSKELT_BENCH_MODEL")) fs::copy_file(real, model);
  else if (!test::write_tiny_model(model, " bonjour")) return std::fprintf(stderr, "cannot write the model\n"), 1;
  // The file given is trusted as the base model: the benchmark measures transcription.
  auto digest = sha256_file_hex(model);
  if (!digest) return std::fprintf(stderr, "%s\n", digest.error().c_str()), 1;
  core.dictation.model_source.sha256[0] = *digest;

  // (a) the recording: espeak-ng speech at its own rate, cut or padded to 10 s.
  const fs::path spoken = t.dir / "parole.wav";
  const std::string text = "Demain matin, rappelle-moi d'appeler le garage pour la révision de la voiture, "
                           "puis d'envoyer le compte rendu de la réunion à toute l'équipe avant midi.";
  if (std::system(("espeak-ng -v fr -w " + spoken.string() + " \"" + text + "\"").c_str()) != 0)
    return std::fprintf(stderr, "espeak-ng failed\n"), 1;
  std::vector<float> speech;
  std::uint32_t rate = 0;
  if (!read_wav(spoken, speech, rate)) return std::fprintf(stderr, "cannot read %s\n", spoken.c_str()), 1;
  speech.resize(static_cast<std::size_t>(SECONDS * rate), 0.0f);
  const fs::path signal_wav = t.dir / "signal-16k.wav";
  write_float_wav(signal_wav, resample_to_16k(speech, rate), TARGET_RATE);

  const long before = rss_kib();
  auto loaded = ensure_dictation_model(core.dictation, nullptr, core.data_dir, "base");
  if (!loaded) return std::fprintf(stderr, "%s\n", loaded.error().c_str()), 1;
  const long after = rss_kib();

  // The program's count (the cores this process may run on, at most its limit), given to
  // whisper.cpp's program too.
  cpu_set_t cpus;
  const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 4;
  const int threads = std::min(usable, static_cast<int>(MAX_THREADS));
  std::vector<double> ours, theirs, theirs_default, resampling, state;
  for (int i = 0; i < runs; ++i) {
    put_recording(core, speech, rate);
    const auto start = Steady::now();
    auto said = stop_and_transcribe(core);
    ours.push_back(ms_since(start));
    if (!said) return std::fprintf(stderr, "%s\n", said.error().c_str()), 1;
    auto cli = cli_run_ms(model, signal_wav, threads, "fr", "-nfa");
    auto cli_default = cli_run_ms(model, signal_wav, threads, "fr", "");
    if (!cli || !cli_default) return std::fprintf(stderr, "whisper-cli failed\n"), 1;
    theirs.push_back(*cli);
    theirs_default.push_back(*cli_default);
    auto step = Steady::now();
    const auto resampled = resample_to_16k(speech, rate);
    resampling.push_back(ms_since(step));
    step = Steady::now();
    whisper_free_state(whisper_init_state(loaded->get()));
    state.push_back(ms_since(step));
  }
  const double ours_ms = median(ours), theirs_ms = median(theirs);
  std::printf("transcription of %.0f s at %u Hz, %d threads, median of %d:\n", SECONDS, rate, threads, runs);
  std::printf("  stop_and_transcribe   %8.1f ms   (of which resampling %.1f ms, run state made and freed %.1f ms)\n",
              ours_ms, median(resampling), median(state));
  std::printf("  whisper-cli -nfa      %8.1f ms   (its own timings, loading excluded; no flash attention, as ours)\n",
              theirs_ms);
  std::printf("  ratio                 %8.2f      (goal <= 1.00: %s)\n", ours_ms / theirs_ms,
              ours_ms <= theirs_ms ? "met" : "NOT MET");
  std::printf("  whisper-cli defaults  %8.1f ms   (flash attention on: ratio %.2f, for reference)\n",
              median(theirs_default), ours_ms / median(theirs_default));

  // (b) the capture callback: 10 ms buffers of 48 kHz stereo, 60 s of audio.
  test::RecordingEvents events;
  CaptureSink sink;
  sink.events = &events;
  sink.level = std::make_shared<Guarded<LevelState>>();
  sink.level->lock()->sample_rate = 48000;
  sink.level->lock()->started = Steady::now();
  sink.samples = std::make_shared<SampleBuffer>();
  sink.samples->lock()->reserve(SAMPLES_INITIAL_ROOM);
  sink.stopped = std::make_shared<std::atomic<bool>>(false);
  sink.channels = 2;
  sink.now = [] { return Steady::now(); };
  std::vector<float> buffer(960);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = 0.2f * std::sin(static_cast<float>(i) * 0.07f);
  const int buffers = 6000;
  const auto start = Steady::now();
  for (int i = 0; i < buffers; ++i) on_input_f32(sink, buffer);
  const double per_second = ms_since(start) / (buffers / 100.0);
  std::printf("capture callback: %.3f ms per second of 48 kHz stereo audio (%.4f %% of one core)   goal < 10 ms\n",
              per_second, per_second / 10.0);

  // (c) memory.
  std::printf("loaded model (%s, %.1f MB file): +%.1f MB resident\n", std::getenv("OSKELT_BENCH_MODEL") ? "given" : "tiny",
              static_cast<double>(fs::file_size(model)) / 1e6, static_cast<double>(after - before) / 1024.0);
  return 0;
}
