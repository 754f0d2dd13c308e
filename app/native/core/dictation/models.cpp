#include "dictation/models.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <whisper.h>

#include "sync/http_client.h"
#include "sync/server_address.h"
#include "util/result.h"
#include "util/sha256.h"

namespace oskelt {

namespace {

constexpr std::chrono::milliseconds DOWNLOAD_LIMIT{1'800'000};
constexpr std::chrono::milliseconds PROGRESS_EVERY{250};
constexpr std::size_t READ_CHUNK = 65'536;
constexpr std::size_t DTW_MEM_SIZE = 128u * 1024 * 1024;

const std::string UNREADABLE_CAUSE = "Failed to create a new whisper context.";
const std::string OTHER_DIGEST_CAUSE = "empreinte différente de celle du modèle publié";

Error unreadable(const std::string& cause, const std::filesystem::path& path) {
  return Error{"Modèle de dictée illisible (" + cause + "). Supprime " + path.string() + " et réessaie."};
}

bool entry_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

ModelFileDigest identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec, {}};
}

bool same_version(const ModelFileDigest& a, const ModelFileDigest& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtime_ns == b.mtime_ns;
}

void remember_digest(DictationState& state, const std::filesystem::path& path, const struct stat& st,
                     std::string sha256) {
  ModelFileDigest found = identity_of(st);
  found.sha256 = std::move(sha256);
  (*state.file_digests.lock())[path.string()] = std::move(found);
}

// The digest of the model file as it is now: remembered for this version of the file, else read.
Result<std::string> model_file_sha256(DictationState& state, const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Error{std::strerror(errno)};
  {
    auto known = state.file_digests.lock();
    const auto it = known->find(path.string());
    if (it != known->end() && same_version(it->second, identity_of(st))) return it->second.sha256;
  }
  auto sha256 = sha256_file_hex(path);
  if (!sha256) return Error{sha256.error()};
  remember_digest(state, path, st, *sha256);
  return sha256;
}

// whisper.cpp reads only a file of the expected digest: its loader aborts the program on some
// damaged files, and takes others (a bare header) for a model that then fails every run.
Result<bool> verify_model_file(DictationState& state, const std::filesystem::path& path, const std::string& name) {
  auto sha256 = model_file_sha256(state, path);
  if (!sha256) return unreadable(sha256.error(), path);
  if (*sha256 != state.model_source.expected_sha256(name)) return unreadable(OTHER_DIGEST_CAUSE, path);
  return true;
}

// The part file, written with the system's calls so that write errors carry the system's text.
class PartFile {
 public:
  ~PartFile() { (void)close(); }
  Result<bool> create(const std::filesystem::path& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return Error{std::strerror(errno)};
    return true;
  }
  Result<bool> write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Error{std::strerror(errno)};
    return true;
  }
  Result<bool> close() {
    if (!file_) return true;
    const int status = std::fclose(file_);
    file_ = nullptr;
    if (status != 0) return Error{std::strerror(errno)};
    return true;
  }

 private:
  std::FILE* file_ = nullptr;
};

Result<bool> download_model(DictationState& state, EventSink* events, const std::filesystem::path& path,
                            const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return Error{ec.message()};

  std::filesystem::path part = path;
  part.replace_extension("part");
  PartFile file;
  Sha256 digest;
  std::uint64_t total = 0, received = 0;
  bool started = false;
  std::optional<std::string> failure;  // a part-file error, which ends the exchange
  auto last_report = state.now();
  auto start_body = [&](const HttpResponse& head) {
    started = true;
    total = announced_length(head);
    if (auto created = file.create(part); !created) failure = created.error();
    last_report = state.now();
    return !failure;
  };

  HttpRequest request;
  request.url = state.model_source.url + path.filename().string();
  request.limit = DOWNLOAD_LIMIT;
  request.follow_redirects = true;
  request.fail_on_error_status = true;
  request.on_body = [&](std::string_view chunk, const HttpResponse& head) {
    if (!started && !start_body(head)) return false;
    for (std::size_t at = 0; at < chunk.size(); at += READ_CHUNK) {
      const auto piece = chunk.substr(at, READ_CHUNK);
      if (auto written = file.write(piece); !written) return failure = written.error(), false;
      digest.update(piece);
      received += piece.size();
      const auto now = state.now();
      if (now - last_report > PROGRESS_EVERY) {
        last_report = now;
        const auto percent = static_cast<std::uint32_t>(total == 0 ? 0 : received * 100 / total);
        emit_dictation_progress(events, {percent, "Téléchargement du modèle de dictée (une seule fois)… " +
                                                      std::to_string(percent) + " %"});
      }
    }
    return true;
  };
  const HttpResponse response = http_exchange(request);
  if (failure) return Error{*failure};
  // A connection closed before the body's end, announced by its length or by its last chunk.
  if (response.cut_short) return Error{"Téléchargement incomplet, réessaie"};
  if (response.failure && !started) return Error{"Téléchargement du modèle impossible : " + *response.failure};
  if (response.failure) return Error{"Téléchargement interrompu : " + *response.failure};
  if (!started && !start_body(response)) return Error{*failure};
  if (auto closed = file.close(); !closed) return Error{closed.error()};
  if (total != 0 && received < total) return Error{"Téléchargement incomplet, réessaie"};
  std::string sha256 = digest.hex();
  if (sha256 != state.model_source.expected_sha256(name)) {
    // An HTML page or a mirror's wrong file: deleting it changes nothing, every retry gets it again.
    std::filesystem::remove(part, ec);
    return Error{"Le serveur a envoyé un autre fichier que le modèle publié (" + mask_default_server(request.url) +
                 "). Réessaie plus tard."};
  }
  std::filesystem::rename(part, path, ec);
  if (ec) return Error{ec.message()};
  // The renamed file keeps its inode and times: the load that follows does not read it again.
  if (struct stat st {}; ::stat(path.c_str(), &st) == 0) remember_digest(state, path, st, std::move(sha256));
  return true;
}

void free_context(whisper_context* context) {
  if (context) whisper_free(context);
}

// whisper.cpp writes its progress to standard error; the program keeps quiet.
void silence_whisper() {
  static std::once_flag once;
  std::call_once(once, [] { whisper_log_set([](ggml_log_level, const char*, void*) {}, nullptr); });
}

WhisperContextRef load_context(const std::filesystem::path& path) {
  silence_whisper();
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = false;
  params.flash_attn = false;
  params.gpu_device = 0;
  params.dtw_token_timestamps = false;
  params.dtw_aheads_preset = WHISPER_AHEADS_NONE;
  params.dtw_n_top = -1;
  params.dtw_aheads = {0, nullptr};
  params.dtw_mem_size = DTW_MEM_SIZE;
  whisper_context* context = nullptr;
  try {
    context = whisper_init_from_file_with_params_no_state(path.c_str(), params);
  } catch (...) {  // a file with absurd sizes in it can make the loader throw
    context = nullptr;
  }
  return WhisperContextRef(context, free_context);
}

}  // namespace

std::filesystem::path model_path(const std::filesystem::path& data_dir, std::string_view name) {
  return data_dir / "models" / std::string(speech_model(name).file);
}

void emit_dictation_progress(EventSink* events, const DictationProgress& progress) {
  if (!events) return;
  nlohmann::ordered_json payload;
  payload["percent"] = progress.percent;
  payload["label"] = progress.label;
  events->emit_event("dictation-progress", payload);
}

Result<WhisperContextRef> ensure_dictation_model(DictationState& state, EventSink* events,
                                                 const std::filesystem::path& data_dir, const std::string& name) {
  {
    auto slot = state.model.lock();
    if (*slot && (*slot)->name == name) return (*slot)->context;
  }
  const auto path = model_path(data_dir, name);
  if (!entry_exists(path)) {
    if (state.downloading.exchange(true)) return Error{"Le modèle de dictée est déjà en cours de téléchargement"};
    auto downloaded = download_model(state, events, path, name);
    state.downloading = false;
    if (!downloaded) return Error{downloaded.error()};
  }
  emit_dictation_progress(events, {100, "Chargement du modèle…"});
  if (auto verified = verify_model_file(state, path, name); !verified) return Error{verified.error()};
  auto context = load_context(path);
  if (!context) return unreadable(UNREADABLE_CAUSE, path);
  *state.model.lock() = LoadedModel{name, context};
  return context;
}

void preload_dictation_model(Core& core) {
  const std::string name = core.settings.lock()->dictation_model;
  if (!entry_exists(model_path(core.data_dir, name))) return;
  (void)ensure_dictation_model(core.dictation, core.fx.events, core.data_dir, name);
}

void start_model_preload(std::shared_ptr<Core> core) {
  std::thread([core = std::move(core)] { preload_dictation_model(*core); }).detach();
}

nlohmann::ordered_json dictation_models(const std::filesystem::path& data_dir) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& model : SPEECH_MODELS) {
    nlohmann::ordered_json info;
    info["id"] = model.name;
    info["size"] = model.size;
    info["present"] = entry_exists(model_path(data_dir, model.name));
    list.push_back(std::move(info));
  }
  return list;
}

}  // namespace oskelt
