#include "util/sha256.h"

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace oskelt {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_); }

void Sha256::update(std::string_view bytes) { EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()); }

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_, digest, &length);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += HEX[digest[i] >> 4];
    out += HEX[digest[i] & 15];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.hex();
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Error{std::strerror(errno)};
  Sha256 digest;
  std::string buffer(65'536, '\0');
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) digest.update({buffer.data(), n});
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error) return Error{std::strerror(error)};
  return digest.hex();
}

std::optional<std::string> sha256_from_hex(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::string digest;
  for (unsigned char c : text) {
    if (!std::isxdigit(c)) return std::nullopt;
    digest += static_cast<char>(std::tolower(c));
  }
  return digest;
}

}  // namespace oskelt
