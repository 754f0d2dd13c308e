#include "oskelt_test/tiny_model.h"

#include <ggml.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

namespace oskelt::test {

namespace {

constexpr std::int32_t kMagic = 0x67676d6c;  // "ggml"
constexpr std::int32_t kVocab = 51865;       // the multilingual vocabulary, so any language works
constexpr std::int32_t kAudioCtx = 1500;     // 30 s of audio, as whisper.cpp always feeds it
constexpr std::int32_t kTextCtx = 448;
constexpr std::int32_t kState = 64;
constexpr std::int32_t kHeads = 2;
constexpr std::int32_t kLayers = 1;
constexpr std::int32_t kMels = 80;
constexpr std::int32_t kFftBins = 201;
constexpr std::int32_t kTextTokens = 50257;  // ids below the end-of-text token
constexpr std::int32_t kEndOfText = 50257;   // where the multilingual vocabulary puts it
constexpr std::int32_t kSpace = 220;         // " ", which whisper.cpp looks up by name
constexpr std::int32_t kSaysToken = 1000;

enum Type : std::int32_t { f32 = 0, f16 = 1 };

class Writer {
 public:
  Writer(const std::filesystem::path& path, unsigned seed) : out_(path, std::ios::binary), random_(seed) {}
  bool ok() const { return static_cast<bool>(out_); }

  void i32(std::int32_t v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void f32v(float v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void bytes(const std::string& s) { out_.write(s.data(), static_cast<std::streamsize>(s.size())); }
  float noise(float scale) { return std::uniform_real_distribution<float>(-scale, scale)(random_); }

  // One tensor: its dimensions (fastest first), name and values in the given type.
  void tensor(const std::string& name, std::vector<std::int32_t> ne, Type type, const std::vector<float>& values) {
    i32(static_cast<std::int32_t>(ne.size()));
    i32(static_cast<std::int32_t>(name.size()));
    i32(type);
    for (auto n : ne) i32(n);
    bytes(name);
    if (type == f32) {
      out_.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
    } else {
      std::vector<ggml_fp16_t> halves(values.size());
      ggml_fp32_to_fp16_row(values.data(), halves.data(), static_cast<std::int64_t>(values.size()));
      out_.write(reinterpret_cast<const char*>(halves.data()), static_cast<std::streamsize>(halves.size() * 2));
    }
  }
  // Random values of that scale around `centre`.
  void random_tensor(const std::string& name, std::vector<std::int32_t> ne, Type type, float scale, float centre = 0) {
    std::size_t count = 1;
    for (auto n : ne) count *= static_cast<std::size_t>(n);
    std::vector<float> values(count);
    for (auto& v : values) v = centre + noise(scale);
    tensor(name, std::move(ne), type, values);
  }

 private:
  std::ofstream out_;
  std::mt19937 random_;
};

void layer_norm(Writer& w, const std::string& prefix) {
  w.random_tensor(prefix + ".weight", {kState}, f32, 0.1f, 1.0f);
  w.random_tensor(prefix + ".bias", {kState}, f32, 0.1f);
}

void attention(Writer& w, const std::string& prefix) {
  const float s = 0.2f;
  w.random_tensor(prefix + ".query.weight", {kState, kState}, f16, s);
  w.random_tensor(prefix + ".query.bias", {kState}, f32, s);
  w.random_tensor(prefix + ".key.weight", {kState, kState}, f16, s);
  w.random_tensor(prefix + ".value.weight", {kState, kState}, f16, s);
  w.random_tensor(prefix + ".value.bias", {kState}, f32, s);
  w.random_tensor(prefix + ".out.weight", {kState, kState}, f16, s);
  w.random_tensor(prefix + ".out.bias", {kState}, f32, s);
}

void mlp(Writer& w, const std::string& prefix) {
  layer_norm(w, prefix + ".mlp_ln");
  w.random_tensor(prefix + ".mlp.0.weight", {kState, 4 * kState}, f16, 0.2f);
  w.random_tensor(prefix + ".mlp.0.bias", {4 * kState}, f32, 0.2f);
  w.random_tensor(prefix + ".mlp.2.weight", {4 * kState, kState}, f16, 0.2f);
  w.random_tensor(prefix + ".mlp.2.bias", {kState}, f32, 0.2f);
}

void vocabulary(Writer& w, const std::optional<std::string>& says) {
  w.i32(kTextTokens);
  for (std::int32_t id = 0; id < kTextTokens; ++id) {
    std::string word = id == kSpace ? " " : " w" + std::to_string(id);
    if (says && id == kSaysToken) word = *says;
    w.i32(static_cast<std::int32_t>(word.size()));
    w.bytes(word);
  }
}

// The decoder's output: its last layer norm ends in a bias that points at the end-of-text
// token's embedding, so that token wins every step but the first (where whisper.cpp forbids
// it): one word, then the end. With `says`, the norm's weights are zero: the output no longer
// depends on the audio, and the chosen token comes right after end-of-text, far above the
// rest, so every run gives that token at its first try.
void decoder_output(Writer& w, bool fixed) {
  std::vector<float> embedding(static_cast<std::size_t>(kState) * kVocab);
  for (auto& v : embedding) v = w.noise(0.02f);
  embedding[static_cast<std::size_t>(kEndOfText) * kState] = 1.0f;
  if (fixed) embedding[static_cast<std::size_t>(kSaysToken) * kState] = 0.9f;
  w.tensor("decoder.token_embedding.weight", {kState, kVocab}, f16, embedding);
  std::vector<float> weight(kState, fixed ? 0.0f : 1.0f), bias(kState, 0.0f);
  bias[0] = 30.0f;
  w.tensor("decoder.ln.weight", {kState}, f32, weight);
  w.tensor("decoder.ln.bias", {kState}, f32, bias);
}

}  // namespace

bool write_tiny_model(const std::filesystem::path& out, const std::optional<std::string>& says, unsigned seed) {
  Writer w(out, seed);
  if (!w.ok()) return false;
  w.i32(kMagic);
  for (std::int32_t v : {kVocab, kAudioCtx, kState, kHeads, kLayers, kTextCtx, kState, kHeads, kLayers, kMels})
    w.i32(v);
  w.i32(f16);  // ftype: the big matrices in 16-bit floats

  w.i32(kMels);
  w.i32(kFftBins);
  for (std::int32_t i = 0; i < kMels * kFftBins; ++i) w.f32v(0.005f + w.noise(0.005f));
  vocabulary(w, says);

  w.random_tensor("encoder.positional_embedding", {kState, kAudioCtx}, f32, 0.1f);
  w.random_tensor("encoder.conv1.weight", {3, kMels, kState}, f16, 0.1f);
  w.random_tensor("encoder.conv1.bias", {1, kState}, f32, 0.1f);
  w.random_tensor("encoder.conv2.weight", {3, kState, kState}, f16, 0.1f);
  w.random_tensor("encoder.conv2.bias", {1, kState}, f32, 0.1f);
  layer_norm(w, "encoder.ln_post");
  for (int i = 0; i < kLayers; ++i) {
    const std::string block = "encoder.blocks." + std::to_string(i);
    mlp(w, block);
    layer_norm(w, block + ".attn_ln");
    attention(w, block + ".attn");
  }

  w.random_tensor("decoder.positional_embedding", {kState, kTextCtx}, f32, 0.1f);
  decoder_output(w, says.has_value());
  for (int i = 0; i < kLayers; ++i) {
    const std::string block = "decoder.blocks." + std::to_string(i);
    mlp(w, block);
    layer_norm(w, block + ".attn_ln");
    attention(w, block + ".attn");
    layer_norm(w, block + ".cross_attn_ln");
    attention(w, block + ".cross_attn");
  }
  return w.ok();
}

}  // namespace oskelt::test
