#include "oskelt_test/tiny_model.h"

#include <ggml.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

namespace oskelt::test {

namespace {

constexpr std::int32_t MAGIC = 0x67676d6c;  // "ggml"
constexpr std::int32_t VOCAB = 51865;       // the multilingual vocabulary, so any language works
constexpr std::int32_t AUDIO_CTX = 1500;     // 30 s of audio, as whisper.cpp always feeds it
constexpr std::int32_t TEXT_CTX = 448;
constexpr std::int32_t STATE = 64;
constexpr std::int32_t HEADS = 2;
constexpr std::int32_t LAYERS = 1;
constexpr std::int32_t MELS = 80;
constexpr std::int32_t FFT_BINS = 201;
constexpr std::int32_t TEXT_TOKENS = 50257;  // ids below the end-of-text token
constexpr std::int32_t END_OF_TEXT = 50257;   // where the multilingual vocabulary puts it
constexpr std::int32_t SPACE = 220;         // " ", which whisper.cpp looks up by name
constexpr std::int32_t SAYS_TOKEN = 1000;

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
  w.random_tensor(prefix + ".weight", {STATE}, f32, 0.1f, 1.0f);
  w.random_tensor(prefix + ".bias", {STATE}, f32, 0.1f);
}

void attention(Writer& w, const std::string& prefix) {
  const float s = 0.2f;
  w.random_tensor(prefix + ".query.weight", {STATE, STATE}, f16, s);
  w.random_tensor(prefix + ".query.bias", {STATE}, f32, s);
  w.random_tensor(prefix + ".key.weight", {STATE, STATE}, f16, s);
  w.random_tensor(prefix + ".value.weight", {STATE, STATE}, f16, s);
  w.random_tensor(prefix + ".value.bias", {STATE}, f32, s);
  w.random_tensor(prefix + ".out.weight", {STATE, STATE}, f16, s);
  w.random_tensor(prefix + ".out.bias", {STATE}, f32, s);
}

void mlp(Writer& w, const std::string& prefix) {
  layer_norm(w, prefix + ".mlp_ln");
  w.random_tensor(prefix + ".mlp.0.weight", {STATE, 4 * STATE}, f16, 0.2f);
  w.random_tensor(prefix + ".mlp.0.bias", {4 * STATE}, f32, 0.2f);
  w.random_tensor(prefix + ".mlp.2.weight", {4 * STATE, STATE}, f16, 0.2f);
  w.random_tensor(prefix + ".mlp.2.bias", {STATE}, f32, 0.2f);
}

void vocabulary(Writer& w, const std::optional<std::string>& says) {
  w.i32(TEXT_TOKENS);
  for (std::int32_t id = 0; id < TEXT_TOKENS; ++id) {
    std::string word = id == SPACE ? " " : " w" + std::to_string(id);
    if (says && id == SAYS_TOKEN) word = *says;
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
  std::vector<float> embedding(static_cast<std::size_t>(STATE) * VOCAB);
  for (auto& v : embedding) v = w.noise(0.02f);
  embedding[static_cast<std::size_t>(END_OF_TEXT) * STATE] = 1.0f;
  if (fixed) embedding[static_cast<std::size_t>(SAYS_TOKEN) * STATE] = 0.9f;
  w.tensor("decoder.token_embedding.weight", {STATE, VOCAB}, f16, embedding);
  std::vector<float> weight(STATE, fixed ? 0.0f : 1.0f), bias(STATE, 0.0f);
  bias[0] = 30.0f;
  w.tensor("decoder.ln.weight", {STATE}, f32, weight);
  w.tensor("decoder.ln.bias", {STATE}, f32, bias);
}

}  // namespace

bool write_tiny_model(const std::filesystem::path& out, const std::optional<std::string>& says, unsigned seed) {
  Writer w(out, seed);
  if (!w.ok()) return false;
  w.i32(MAGIC);
  for (std::int32_t v : {VOCAB, AUDIO_CTX, STATE, HEADS, LAYERS, TEXT_CTX, STATE, HEADS, LAYERS, MELS})
    w.i32(v);
  w.i32(f16);  // ftype: the big matrices in 16-bit floats

  w.i32(MELS);
  w.i32(FFT_BINS);
  for (std::int32_t i = 0; i < MELS * FFT_BINS; ++i) w.f32v(0.005f + w.noise(0.005f));
  vocabulary(w, says);

  w.random_tensor("encoder.positional_embedding", {STATE, AUDIO_CTX}, f32, 0.1f);
  w.random_tensor("encoder.conv1.weight", {3, MELS, STATE}, f16, 0.1f);
  w.random_tensor("encoder.conv1.bias", {1, STATE}, f32, 0.1f);
  w.random_tensor("encoder.conv2.weight", {3, STATE, STATE}, f16, 0.1f);
  w.random_tensor("encoder.conv2.bias", {1, STATE}, f32, 0.1f);
  layer_norm(w, "encoder.ln_post");
  for (int i = 0; i < LAYERS; ++i) {
    const std::string block = "encoder.blocks." + std::to_string(i);
    mlp(w, block);
    layer_norm(w, block + ".attn_ln");
    attention(w, block + ".attn");
  }

  w.random_tensor("decoder.positional_embedding", {STATE, TEXT_CTX}, f32, 0.1f);
  decoder_output(w, says.has_value());
  for (int i = 0; i < LAYERS; ++i) {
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
