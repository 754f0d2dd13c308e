#pragma once
// A whisper speech model in the real ggml file layout with tiny dimensions (one encoder and one
// decoder layer, 64-wide states) and random weights: whisper.cpp loads and runs it in a small
// fraction of a second. Its decoder is shaped to end after one token, so every run gives a
// short transcript: by default one random word (" w123") that depends on the audio; with
// `says`, always that text (one token of the vocabulary).

#include <filesystem>
#include <optional>
#include <string>

namespace oskelt::test {

// False when the file cannot be written.
bool write_tiny_model(const std::filesystem::path& out, const std::optional<std::string>& says = std::nullopt,
                      unsigned seed = 1);

}  // namespace oskelt::test
