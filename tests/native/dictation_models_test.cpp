// Speech models: their files and digests, the download from a model server on 127.0.0.1 (with
// and without Content-Length, cut short, slow, failing, twice at once), the digest check before
// loading, loading and the start-up preload.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "dictation/models.h"
#include "oskelt_test/patient_server.h"
#include "oskelt_test/test_core.h"
#include "oskelt_test/tiny_model.h"
#include "sync/server_address.h"
#include "util/files.h"
#include "util/sha256.h"

using namespace oskelt;
using namespace std::chrono_literals;

namespace {

enum class Serve { whole, no_length, cut_short, chunks_cut_short, not_found, html, held };

// Serves /ggml-base.bin (and /ggml-small.bin) as the mode says, from `body`.
class ModelServer {
 public:
  explicit ModelServer(std::string body) : body_(std::move(body)) {
    test::wait_for_slow_clients(http_);
    auto handler = [this](const httplib::Request&, httplib::Response& res) { answer(res); };
    http_.Get("/ggml-base.bin", handler);
    http_.Get("/ggml-small.bin", handler);
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~ModelServer() {
    release.set_value();
    http_.stop();
    thread_.join();
  }
  std::string source() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  std::atomic<Serve> mode{Serve::whole};
  std::atomic<int> requests{0};
  std::promise<void> release;  // lets a held answer go on

 private:
  void answer(httplib::Response& res) {
    ++requests;
    switch (mode.load()) {
      case Serve::whole:
        return res.set_content(body_, "application/octet-stream");
      case Serve::no_length:
        return res.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
          const std::size_t n = std::min<std::size_t>(10'000, body_.size() - offset);
          sink.write(body_.data() + offset, n);
          if (offset + n == body_.size()) sink.done();
          return true;
        });
      case Serve::cut_short:
        return res.set_content_provider(body_.size(), "application/octet-stream",
                                        [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset >= body_.size() / 2) return false;  // closes the connection
                                          sink.write(body_.data() + offset, body_.size() / 2);
                                          return true;
                                        });
      case Serve::chunks_cut_short:
        return res.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
          if (offset >= body_.size() / 2) return false;  // closes the connection before the last chunk
          sink.write(body_.data() + offset, body_.size() / 2);
          return true;
        });
      case Serve::not_found:
        res.status = 404;
        return res.set_content("absent", "text/plain");
      case Serve::html:
        return res.set_content("<!doctype html><title>Connexion</title><p>Identifiez-vous</p>", "text/html");
      case Serve::held:
        release_future_.wait();
        return res.set_content(body_, "application/octet-stream");
    }
  }

  std::string body_;
  httplib::Server http_;
  std::thread thread_;
  int port_ = 0;
  std::shared_future<void> release_future_ = release.get_future().share();
};

std::string tiny_model_bytes() {
  test::TempDir dir;
  EXPECT_TRUE(test::write_tiny_model(dir / "m.bin"));
  return *read_whole_file(dir / "m.bin");
}

const std::string& model_bytes() {
  static const std::string bytes = tiny_model_bytes();
  return bytes;
}

// The tiny model with a header field (a 32-bit integer at `offset`) set to `value`.
std::string with_field(std::size_t offset, std::int32_t value) {
  std::string bytes = model_bytes();
  std::memcpy(bytes.data() + offset, &value, sizeof value);
  return bytes;
}

// The tiny model is the expected file of both models.
void trust_tiny_model(DictationState& state) {
  for (auto& digest : state.model_source.sha256) digest = sha256_hex(model_bytes());
}

std::string other_digest(const std::filesystem::path& path) {
  return "Modèle de dictée illisible (empreinte différente de celle du modèle publié). Supprime " + path.string() +
         " et réessaie.";
}

struct Models : test::TestCore {
  explicit Models(ModelServer& server) {
    core().dictation.model_source.url = server.source();
    trust_tiny_model(core().dictation);
    // Every reading of the clock moves it 100 ms on: progress is due every third chunk.
    core().dictation.now = [this] { return ticks += 100ms, std::chrono::steady_clock::time_point(ticks); };
  }
  Result<WhisperContextRef> ensure(const std::string& name = "base") {
    return ensure_dictation_model(core().dictation, &events, core().data_dir, name);
  }
  std::vector<nlohmann::json> progress() {
    std::vector<nlohmann::json> out;
    for (const auto& e : events.named("dictation-progress")) out.push_back(e.payload);
    return out;
  }
  std::filesystem::path models() { return core().data_dir / "models"; }

  std::chrono::milliseconds ticks{0};
};

}  // namespace

TEST(SpeechModels, PathsByName) {
  const std::filesystem::path data = "/donnees";
  EXPECT_EQ(model_path(data, "base"), "/donnees/models/ggml-base.bin");
  EXPECT_EQ(model_path(data, "small"), "/donnees/models/ggml-small.bin");
  EXPECT_EQ(model_path(data, "Small"), "/donnees/models/ggml-base.bin") << "compared byte for byte";
  EXPECT_EQ(model_path(data, "large"), "/donnees/models/ggml-base.bin");
}

TEST(SpeechModels, ProgressPayloadKeepsItsFieldOrder) {
  struct Sink : EventSink {
    void emit_event(std::string_view, const nlohmann::ordered_json& payload) override { text = to_compact(payload); }
    std::string text;
  } sink;
  emit_dictation_progress(&sink, {42, "Téléchargement…"});
  EXPECT_EQ(sink.text, R"({"percent":42,"label":"Téléchargement…"})");
}

TEST(SpeechModels, ListsBothWithWhatIsPresent) {
  test::TestCore t;
  std::filesystem::create_directories(t.core().data_dir / "models");
  test::write_text(t.core().data_dir / "models" / "ggml-base.bin", "x");
  EXPECT_EQ(to_compact(dictation_models(t.core().data_dir)),
            R"([{"id":"base","size":"142 Mo","present":true},{"id":"small","size":"466 Mo","present":false}])");
}

TEST(SpeechModels, DownloadsOnceThroughThePartFileThenLoads) {
  ModelServer server(model_bytes());
  Models m(server);
  auto context = m.ensure();
  ASSERT_TRUE(context) << context.error();
  EXPECT_TRUE(*context);
  EXPECT_EQ(read_whole_file(m.models() / "ggml-base.bin"), model_bytes());
  EXPECT_FALSE(std::filesystem::exists(m.models() / "ggml-base.part")) << "renamed once complete";
  EXPECT_FALSE(m.core().dictation.downloading);

  const auto progress = m.progress();
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.back(), (nlohmann::json{{"percent", 100}, {"label", "Chargement du modèle…"}}));
  int last = -1;
  for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
    const int percent = progress[i]["percent"];
    EXPECT_GE(percent, last);
    EXPECT_LE(percent, 100);
    EXPECT_EQ(progress[i]["label"], "Téléchargement du modèle de dictée (une seule fois)… " + std::to_string(percent) + " %");
    last = percent;
  }

  m.events.clear();
  auto again = m.ensure();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), context->get()) << "the loaded context is kept";
  EXPECT_TRUE(m.progress().empty());
  EXPECT_EQ(server.requests, 1);
}

TEST(SpeechModels, ProgressIsThrottled) {
  ModelServer server(model_bytes());
  server.mode = Serve::no_length;
  Models m(server);
  std::size_t chunks = 0;
  const auto counting = m.core().dictation.now;
  m.core().dictation.now = [&] { return ++chunks, counting(); };
  ASSERT_TRUE(m.ensure());
  const auto progress = m.progress();
  ASSERT_GE(progress.size(), 2u);
  EXPECT_LT(progress.size(), chunks / 2) << "at most one event per 250 ms of the clock";
  for (std::size_t i = 0; i + 1 < progress.size(); ++i)
    EXPECT_EQ(progress[i],
              (nlohmann::json{{"percent", 0}, {"label", "Téléchargement du modèle de dictée (une seule fois)… 0 %"}}))
        << "no Content-Length: 0 %";
}

TEST(SpeechModels, FailedDownloadsKeepThePartFileAndTheNextStartsOver) {
  ModelServer server(model_bytes());
  Models m(server);
  for (const Serve cut : {Serve::cut_short, Serve::chunks_cut_short}) {
    SCOPED_TRACE(cut == Serve::cut_short ? "with Content-Length" : "chunked");
    server.mode = cut;
    auto failed = m.ensure();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "Téléchargement incomplet, réessaie");
    EXPECT_TRUE(std::filesystem::exists(m.models() / "ggml-base.part"));
    EXPECT_FALSE(std::filesystem::exists(m.models() / "ggml-base.bin"));
    EXPECT_FALSE(m.core().dictation.downloading);
  }

  server.mode = Serve::not_found;
  auto missing = m.ensure();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Téléchargement du modèle impossible : The requested URL returned error: 404");

  server.mode = Serve::whole;
  ASSERT_TRUE(m.ensure()) << "starts again from the first byte";
  EXPECT_EQ(read_whole_file(m.models() / "ggml-base.bin"), model_bytes());
}

TEST(SpeechModels, UnreachableSource) {
  test::TestCore t;
  t.core().dictation.model_source.url = "http://127.0.0.1:1/";
  auto r = ensure_dictation_model(t.core().dictation, &t.events, t.core().data_dir, "base");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Téléchargement du modèle impossible : ")) << r.error();
}

TEST(SpeechModels, SecondDownloadAtOnceIsRefused) {
  ModelServer server(model_bytes());
  server.mode = Serve::held;
  Models m(server);
  auto first = std::async(std::launch::async, [&] { return m.ensure(); });
  while (server.requests == 0) std::this_thread::sleep_for(1ms);
  auto second = m.ensure("small");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Le modèle de dictée est déjà en cours de téléchargement");
  server.release.set_value();
  EXPECT_TRUE(first.get());
  server.release = {};  // the destructor's own
}

TEST(SpeechModels, ADownloadOfAnotherDigestIsNeverRenamedIntoPlace) {
  ModelServer server("<!doctype html>");
  server.mode = Serve::html;
  Models m(server);
  auto html = m.ensure();
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error(), "Le serveur a envoyé un autre fichier que le modèle publié (" + server.source() +
                              "ggml-base.bin). Réessaie plus tard.");
  EXPECT_FALSE(std::filesystem::exists(m.models() / "ggml-base.part")) << "a wrong file is of no use to keep";
  // The address is masked as in every other message: here the built-in server's own.
  const std::string saved = default_server_url();
  std::string address = server.source();
  address.pop_back();
  override_default_server(address);
  EXPECT_EQ(m.ensure().error(),
            "Le serveur a envoyé un autre fichier que le modèle publié (serveur par défaut/ggml-base.bin). Réessaie plus tard.");
  override_default_server(saved);
  EXPECT_FALSE(std::filesystem::exists(m.models() / "ggml-base.bin"));
  EXPECT_FALSE(m.core().dictation.model.lock()->has_value());
}

// Files that whisper.cpp's loader would abort the program on, allocate gigabytes for, or take for
// a model that then fails every run: none reaches it, and none leaves a context behind.
TEST(SpeechModels, DamagedFilesFailWithTheirPathEveryTimeAndNeverReachTheLoader) {
  const std::size_t HPARAMS_FTYPE = 4 + 10 * 4, FILTERS_MEL = HPARAMS_FTYPE + 4, FILTERS_FFT = FILTERS_MEL + 4;
  const std::pair<const char*, std::string> cases[] = {
      {"the magic alone", model_bytes().substr(0, 4)},
      {"the magic then garbage", model_bytes().substr(0, 4) + std::string(4096, '\x7f')},
      {"hparams ftype 99", with_field(HPARAMS_FTYPE, 99)},
      {"filters n_mel -1", with_field(FILTERS_MEL, -1)},
      {"filters n_fft 2^30", with_field(FILTERS_FFT, 1 << 30)},
      {"truncated", model_bytes().substr(0, model_bytes().size() / 2)},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    ModelServer server(model_bytes());
    Models m(server);
    std::filesystem::create_directories(m.models());
    const auto path = m.models() / "ggml-base.bin";
    test::write_text(path, bytes);
    const std::string expected = other_digest(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto r = m.ensure();
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), expected);
    }
    EXPECT_FALSE(m.core().dictation.model.lock()->has_value());
    preload_dictation_model(m.core());
    EXPECT_FALSE(m.core().dictation.model.lock()->has_value()) << "the start-up preload survives it too";

    std::filesystem::remove(path);
    EXPECT_TRUE(m.ensure()) << "once deleted, the model is fetched again";
    EXPECT_EQ(server.requests, 1);
  }
}

// The digest found is kept for that version of the file (device, inode, size, mtime), so a start
// reads a model once; a replaced file is read again.
TEST(SpeechModels, TheDigestIsRememberedForThatVersionOfTheFile) {
  test::TestCore t;
  auto& state = t.core().dictation;
  trust_tiny_model(state);
  const auto path = model_path(t.core().data_dir, "base");
  std::filesystem::create_directories(path.parent_path());
  test::write_text(path, model_bytes());
  ASSERT_TRUE(ensure_dictation_model(state, &t.events, t.core().data_dir, "base"));

  // Changed in place behind the program's back, with its size and times kept: the same version.
  const auto mtime = std::filesystem::last_write_time(path);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write("XXXX", 4);  // a magic whisper.cpp refuses cleanly
  }
  std::filesystem::last_write_time(path, mtime);
  auto same = ensure_dictation_model(state, &t.events, t.core().data_dir, "autre");
  ASSERT_FALSE(same);
  EXPECT_EQ(same.error(), "Modèle de dictée illisible (Failed to create a new whisper context.). Supprime " +
                              path.string() + " et réessaie.")
      << "not read again: whisper.cpp itself refused it";

  // Replaced (a new file under the name): read again, and refused before whisper.cpp sees it.
  std::filesystem::remove(path);
  test::write_text(path, model_bytes().substr(4));
  auto replaced = ensure_dictation_model(state, &t.events, t.core().data_dir, "autre");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error(), other_digest(path));
}

TEST(SpeechModels, UnknownNameUsesTheBaseFileButIsCachedUnderItsOwnName) {
  test::TestCore t;
  std::filesystem::create_directories(t.core().data_dir / "models");
  test::write_text(model_path(t.core().data_dir, "base"), model_bytes());
  auto& state = t.core().dictation;
  trust_tiny_model(state);
  auto other = ensure_dictation_model(state, &t.events, t.core().data_dir, "autre");
  ASSERT_TRUE(other);
  EXPECT_EQ((*state.model.lock())->name, "autre");
  auto base = ensure_dictation_model(state, &t.events, t.core().data_dir, "base");
  ASSERT_TRUE(base);
  EXPECT_NE(base->get(), other->get()) << "loaded again for its own name";
  EXPECT_EQ(t.events.named("dictation-progress").size(), 2u);
}

TEST(SpeechModels, PreloadLoadsAPresentFileAndNeverDownloads) {
  ModelServer server(model_bytes());
  Models m(server);
  preload_dictation_model(m.core());
  EXPECT_FALSE(m.core().dictation.model.lock()->has_value());
  EXPECT_TRUE(m.events.all().empty());
  EXPECT_EQ(server.requests, 0);

  std::filesystem::create_directories(m.models());
  test::write_text(m.models() / "ggml-base.bin", model_bytes());
  preload_dictation_model(m.core());
  EXPECT_EQ((*m.core().dictation.model.lock())->name, "base");
}

TEST(SpeechModels, SourceGivesItsAddressAndTheDigestsOfTestModels) {
  const std::string a(64, 'a'), b(64, 'B');
  const auto published = default_model_source();
  EXPECT_EQ(published.sha256[0], SPEECH_MODELS[0].sha256);
  EXPECT_EQ(published.sha256[1], SPEECH_MODELS[1].sha256);
  EXPECT_EQ(published.expected_sha256("large"), SPEECH_MODELS[0].sha256) << "the base file's";

  struct Case {
    std::string text;
    std::string url, base, small;
  };
  for (const Case& c : {Case{"http://127.0.0.1:9/m", "http://127.0.0.1:9/m/", published.sha256[0], published.sha256[1]},
                        Case{" http://127.0.0.1:9/  small=" + b, "http://127.0.0.1:9/", published.sha256[0], std::string(64, 'b')},
                        Case{"http://h/ base=" + a + " small=" + a, "http://h/", a, a}}) {
    SCOPED_TRACE(c.text);
    auto source = parse_model_source(c.text);
    ASSERT_TRUE(source) << source.error();
    EXPECT_EQ(source->url, c.url);
    EXPECT_EQ(source->sha256[0], c.base);
    EXPECT_EQ(source->sha256[1], c.small);
  }
  for (const std::string& bad : std::vector<std::string>{"", "http://h/ base=" + a.substr(1), "http://h/ large=" + a, "http://h/ base",
                                "http://h/ " + a, "http://h/ base=" + std::string(64, 'g')}) {
    SCOPED_TRACE(bad);
    auto refused = parse_model_source(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "OSKELT_MODEL_SOURCE : attendu « adresse [base=empreinte-sha256] [small=empreinte-sha256] »");
  }

  ::setenv("OSKELT_MODEL_SOURCE", ("http://127.0.0.1:9/ base=" + a).c_str(), 1);
  auto from_environment = model_source_from_environment();
  ::unsetenv("OSKELT_MODEL_SOURCE");
  ASSERT_TRUE(from_environment);
  EXPECT_EQ(from_environment->sha256[0], a);
  EXPECT_EQ(model_source_from_environment()->url, published.url);
}
