#include "state/model_source.h"

#include <cstdlib>
#include <sstream>

#include "util/sha256.h"

namespace oskelt {

namespace {

constexpr const char* VARIABLE = "OSKELT_MODEL_SOURCE";
constexpr const char* DEFAULT_URL = "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/";

std::size_t model_index(std::string_view name) {
  for (std::size_t i = 0; i < SPEECH_MODELS.size(); ++i)
    if (SPEECH_MODELS[i].name == name) return i;
  return 0;
}

bool known_model(std::string_view name) {
  for (const auto& model : SPEECH_MODELS)
    if (model.name == name) return true;
  return false;
}

}  // namespace

const SpeechModel& speech_model(std::string_view name) { return SPEECH_MODELS[model_index(name)]; }

const std::string& ModelSource::expected_sha256(std::string_view name) const { return sha256[model_index(name)]; }

ModelSource default_model_source() {
  ModelSource source{DEFAULT_URL, {}};
  for (std::size_t i = 0; i < SPEECH_MODELS.size(); ++i) source.sha256[i] = SPEECH_MODELS[i].sha256;
  return source;
}

Result<ModelSource> parse_model_source(std::string_view text) {
  const Error malformed{std::string(VARIABLE) + " : attendu « adresse [base=empreinte-sha256] [small=empreinte-sha256] »"};
  ModelSource source = default_model_source();
  std::istringstream words{std::string(text)};
  if (!(words >> source.url)) return malformed;
  if (!source.url.ends_with('/')) source.url += '/';
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) return malformed;
    const std::string name = word.substr(0, equals);
    auto digest = sha256_from_hex(word.substr(equals + 1));
    if (!known_model(name) || !digest) return malformed;
    source.sha256[model_index(name)] = std::move(*digest);
  }
  return source;
}

Result<ModelSource> model_source_from_environment() {
  const char* value = std::getenv(VARIABLE);
  if (!value || !*value) return default_model_source();
  return parse_model_source(value);
}

}  // namespace oskelt
