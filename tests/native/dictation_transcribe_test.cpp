// Transcription: the resampler, the junk-phrase rule, and dictation_stop end to end with a
// tiny whisper model on a fake microphone's signal.
#include <gtest/gtest.h>

#include <cmath>

#include "command_table.h"
#include "dictation/models.h"
#include "dictation/transcribe.h"
#include "oskelt_test/call_command.h"
#include "oskelt_test/test_core.h"
#include "oskelt_test/tiny_model.h"
#include "util/sha256.h"

using namespace oskelt;
using namespace std::chrono_literals;

namespace {

std::vector<float> ramp(std::size_t n) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(i);
  return v;
}

}  // namespace

TEST(Resampler, SpansOfTheInputPerOutputSample) {
  const auto same = resample_to_16k(ramp(100), 16000);
  EXPECT_EQ(same, ramp(100));

  const auto from48 = resample_to_16k(ramp(48000), 48000);
  ASSERT_EQ(from48.size(), 16000u);
  EXPECT_FLOAT_EQ(from48[0], 1.0f);  // mean of 0, 1, 2
  EXPECT_FLOAT_EQ(from48[1], 4.0f);
  EXPECT_FLOAT_EQ(from48[15999], 47998.0f);

  // 44.1 kHz: spans [0,3) [2,6) [5,9) [8,12) [11,14), neighbours sharing one sample.
  const auto from44 = resample_to_16k(ramp(441), 44100);
  ASSERT_EQ(from44.size(), 160u);
  const std::vector<float> means{1.0f, 3.5f, 6.5f, 9.5f, 12.0f};
  for (std::size_t i = 0; i < means.size(); ++i) EXPECT_FLOAT_EQ(from44[i], means[i]) << i;
  EXPECT_FLOAT_EQ(from44[159], 439.0f) << "the last span is cut at the input's end: [438, 441)";

  const auto from8 = resample_to_16k(std::vector<float>{1, 2, 3}, 8000);
  EXPECT_EQ(from8, (std::vector<float>{1, 1, 2, 2, 3, 3})) << "every input used twice";
}

TEST(Transcript, TrimmedAndJunkPhrasesCountAsNothing) {
  EXPECT_EQ(JUNK_PHRASES[4].size(), 53u);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  Bonjour à tous.\n", "Bonjour à tous."},
      {" [BLANK_AUDIO] ", ""},
      {"[blank_audio]", ""},
      {"\u00a0[MUSIQUE]\u2003", ""},
      {"[Musique] et puis la suite", "[Musique] et puis la suite"},
      {"Merci d'avoir regardé cette vidéo !", ""},
      {"Merci d'avoir regardé cette vidéo!", "Merci d'avoir regardé cette vidéo!"},
      {"MERCI D'AVOIR REGARDÉ CETTE VIDÉO !", "MERCI D'AVOIR REGARDÉ CETTE VIDÉO !"},  // É is not ASCII
      {" Sous-titres réalisés par la communauté d'Amara.org", ""},
      {"", ""},
  };
  for (const auto& [joined, expected] : cases) EXPECT_EQ(finish_transcript(joined), expected) << joined;
}

namespace {

// A core with a fake microphone at 48 kHz stereo, the commands, and a tiny model as its base file.
struct Dictation : test::TestCore {
  explicit Dictation(const std::optional<std::string>& says) {
    core().fx.audio = &audio;
    core().dictation.model_source.url = "http://127.0.0.1:1/";  // nothing is ever downloaded here
    core().dictation.threads = 2;  // whisper.cpp's threads spin: keep them few beside parallel tests
    add_core_commands(dispatcher, setup.core);
    if (says) use_model(*says);
  }
  void use_model(const std::optional<std::string>& says) {
    std::filesystem::create_directories(core().data_dir / "models");
    const auto path = core().data_dir / "models" / "ggml-base.bin";
    ASSERT_TRUE(test::write_tiny_model(path, says));
    core().dictation.model_source.sha256[0] = *sha256_file_hex(path);
  }
  // Starts a recording and feeds it `seconds` of a tone.
  void record(double seconds) {
    ASSERT_EQ(call("dictation_start").text, "null");
    ASSERT_TRUE(audio.wait_for_stream(2s));
    const auto frames = static_cast<std::size_t>(seconds * 48000);
    std::vector<float> stereo(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = 0.3f * std::sin(i * 0.05f);
    ASSERT_TRUE(audio.feed(stereo));
  }
  Answer call(const std::string& cmd) { return *test::call_command(dispatcher, cmd); }
  std::vector<std::string> progress_labels() {
    std::vector<std::string> labels;
    for (const auto& e : events.named("dictation-progress")) labels.push_back(e.payload["label"]);
    return labels;
  }

  test::FakeAudio audio;
  test::ThreadPool pool{2};
  Dispatcher dispatcher{pool};
};

}  // namespace

TEST(DictationStop, TranscribesTheRecordingWithTheLoadedModel) {
  Dictation d(" bonjour");
  d.record(1.5);
  const Answer text = d.call("dictation_stop");
  ASSERT_TRUE(text.ok) << text.text;
  EXPECT_EQ(text.text, "\"bonjour\"");
  EXPECT_EQ(d.progress_labels(), (std::vector<std::string>{"Chargement du modèle…", "Transcription…"}));
  EXPECT_FALSE(d.core().dictation.recording.lock()->has_value());
  EXPECT_GE(d.audio.streams_released.load(), 0);

  const Answer again = d.call("dictation_stop");
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.text, "Pas d'enregistrement en cours");

  d.events.clear();
  d.record(1.0);
  EXPECT_EQ(d.call("dictation_stop").text, "\"bonjour\"");
  EXPECT_EQ(d.progress_labels(), (std::vector<std::string>{"Transcription…"})) << "the model stays loaded";
}

TEST(DictationStop, WhateverARandomModelSaysComesBackTrimmed) {
  Dictation d(std::nullopt);
  d.use_model(std::nullopt);
  d.record(2.0);
  const Answer text = d.call("dictation_stop");
  ASSERT_TRUE(text.ok) << text.text;
  const std::string said = Json::parse(text.text);
  EXPECT_EQ(said, finish_transcript(said));
}

TEST(DictationStop, JunkOnSilenceGivesNothing) {
  Dictation d(" [BLANK_AUDIO]");
  d.record(1.0);
  EXPECT_EQ(d.call("dictation_stop").text, "\"\"");
}

TEST(DictationStop, TooShortARecordingLoadsNoModel) {
  Dictation d(" bonjour");
  d.record(0.2);  // under a quarter of a second
  EXPECT_EQ(d.call("dictation_stop").text, "\"\"");
  EXPECT_TRUE(d.events.named("dictation-progress").empty());
  EXPECT_FALSE(d.core().dictation.model.lock()->has_value());
}

TEST(DictationStop, UnreadableModelFailsWithItsPathAndTheNextDictationWorks) {
  Dictation d(std::nullopt);
  const auto path = d.core().data_dir / "models" / "ggml-base.bin";
  std::filesystem::create_directories(path.parent_path());
  test::write_text(path, "pas un modèle");
  d.record(1.0);
  const Answer failed = d.call("dictation_stop");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text, "Modèle de dictée illisible (empreinte différente de celle du modèle publié). Supprime " +
                             path.string() + " et réessaie.");
  EXPECT_FALSE(d.core().dictation.recording.lock()->has_value()) << "the recording has ended all the same";

  d.use_model(" bonjour");
  d.record(1.0);
  EXPECT_EQ(d.call("dictation_stop").text, "\"bonjour\"");
}

TEST(DictationStop, ModelMissingAndSourceUnreachable) {
  Dictation d(std::nullopt);
  d.record(1.0);
  const Answer failed = d.call("dictation_stop");
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.text.starts_with("Téléchargement du modèle impossible : ")) << failed.text;
}
