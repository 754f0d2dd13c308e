#pragma once
// Where the speech models come from and the SHA-256 digest each file must have. A model file is
// checked against its digest before whisper.cpp reads it, since a damaged one can abort the
// program inside the loader. The published digests pin the upstream files; a mirror keeps them.

#include <array>
#include <string>
#include <string_view>

#include "util/result.h"

namespace oskelt {

struct SpeechModel {
  std::string_view name;
  std::string_view file;
  std::string_view size;
  std::string_view sha256;  // of the published file
};

inline constexpr std::array<SpeechModel, 2> SPEECH_MODELS{{
    {"base", "ggml-base.bin", "142 Mo", "60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe"},
    {"small", "ggml-small.bin", "466 Mo", "1be3a9b2063867b937e64e2ec7483364a79917e157fa98c5d94b5c1fffea987b"},
}};

// The table entry of a model name; a name of no entry gives the base model.
const SpeechModel& speech_model(std::string_view name);

struct ModelSource {
  std::string url;  // the base address, ending with "/"
  std::array<std::string, SPEECH_MODELS.size()> sha256;  // lower case, in table order

  // The digest the file of that model name must have.
  const std::string& expected_sha256(std::string_view name) const;
};

ModelSource default_model_source();

// "URL [base=SHA256] [small=SHA256]": a digest not given keeps the published one.
Result<ModelSource> parse_model_source(std::string_view text);

// The variable OSKELT_MODEL_SOURCE in that form (tests serve models from 127.0.0.1). Unset or
// empty: the default; malformed: an error naming the variable.
Result<ModelSource> model_source_from_environment();

}  // namespace oskelt
