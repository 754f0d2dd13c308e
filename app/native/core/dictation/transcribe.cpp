#include "dictation/transcribe.h"

#include <sched.h>

#include <cmath>
#include <memory>
#include <thread>

#include <whisper.h>

#include "dictation/models.h"
#include "util/text.h"

namespace oskelt {

namespace {

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The hardware threads this process may run on (its CPU affinity, as nproc counts them).
unsigned hardware_threads() {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    return static_cast<unsigned>(CPU_COUNT(&cpus));
  return std::thread::hardware_concurrency();
}

int thread_count(unsigned configured) {
  if (configured != 0) return static_cast<int>(configured);
  const unsigned reported = hardware_threads();
  return static_cast<int>(reported == 0 ? 4 : std::min(reported, MAX_THREADS));
}

std::string whisper_failure(int code) {
  switch (code) {
    case -1: return "Failed to calculate the spectrogram for some reason.";
    case 7: return "Failed to run the encoder.";
    case 8: return "Failed to run the decoder.";
    default: return "Generic whisper error. Varies depending on the function. Error code: " + std::to_string(code);
  }
}

// The segments' texts joined without separator, each invalid UTF-8 sequence made U+FFFD.
std::string joined_segments(whisper_state* run) {
  std::string joined;
  const int segments = whisper_full_n_segments_from_state(run);
  for (int i = 0; i < segments; ++i) {
    const char* text = whisper_full_get_segment_text_from_state(run, i);
    if (text) joined += u32_to_utf8(utf8_to_u32(text));
  }
  return joined;
}

Result<std::string> transcribe(whisper_context* context, const std::vector<float>& signal, const std::string& lang,
                               unsigned threads) {
  const std::unique_ptr<whisper_state, decltype(&whisper_free_state)> owned(whisper_init_state(context),
                                                                            whisper_free_state);
  whisper_state* run = owned.get();
  if (!run) return Error{"Failed to create a new whisper context."};
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
  params.greedy.best_of = 1;
  params.language = lang.c_str();
  params.n_threads = thread_count(threads);
  params.print_special = false;
  params.print_progress = false;
  params.print_realtime = false;
  params.print_timestamps = false;
  params.no_context = true;
  params.no_timestamps = true;
  params.suppress_blank = true;
  params.single_segment = signal.size() < SINGLE_SEGMENT_LIMIT;
  const int code = whisper_full_with_state(context, run, params, signal.data(), static_cast<int>(signal.size()));
  if (code != 0) return Error{whisper_failure(code)};
  return finish_transcript(joined_segments(run));
}

}  // namespace

std::vector<float> resample_to_16k(std::span<const float> input, std::uint32_t rate) {
  if (rate == TARGET_RATE) return {input.begin(), input.end()};
  const std::size_t n = input.size();
  if (n == 0 || rate == 0) return {};
  const double step = static_cast<double>(rate) / TARGET_RATE;
  const auto length = static_cast<std::size_t>(static_cast<double>(n) / step);
  std::vector<float> output(length);
  for (std::size_t i = 0; i < length; ++i) {
    const double p = static_cast<double>(i) * step;
    const auto start = static_cast<std::size_t>(std::floor(p));
    const auto end = std::min(n, static_cast<std::size_t>(std::ceil(p + step)));
    if (end > start + 1) {
      float sum = 0.0f;
      for (std::size_t k = start; k < end; ++k) sum += input[k];
      output[i] = sum / static_cast<float>(end - start);
    } else {
      output[i] = input[std::min(start, n - 1)];
    }
  }
  return output;
}

std::string finish_transcript(std::string_view joined) {
  std::string text = trim_unicode_space(joined);
  for (std::string_view junk : JUNK_PHRASES)
    if (same_ignoring_ascii_case(text, junk)) return {};
  return text;
}

Result<std::string> stop_and_transcribe(Core& core) {
  std::string model_name, lang;
  {
    auto settings = core.settings.lock();
    model_name = settings->dictation_model;
    lang = settings->dictation_lang;
  }
  std::optional<Recording> recording;
  recording.swap(*core.dictation.recording.lock());
  if (!recording) return Error{"Pas d'enregistrement en cours"};

  (void)recording->stop_tx.send();
  recording->stopped->exchange(true);
  std::vector<float> samples;
  samples.swap(*recording->samples->lock());
  const std::uint32_t rate = recording->sample_rate;
  recording.reset();  // from here on a new recording may start

  if (samples.size() < rate / 4) return std::string();
  const std::vector<float> signal = resample_to_16k(samples, rate);
  samples = {};

  auto context = ensure_dictation_model(core.dictation, core.fx.events, core.data_dir, model_name);
  if (!context) return Error{context.error()};
  emit_dictation_progress(core.fx.events, {100, "Transcription…"});
  return transcribe(context->get(), signal, lang, core.dictation.threads);
}

}  // namespace oskelt
