#pragma once
// SHA-256 digests in 64 lower-case hexadecimal digits: of a buffer held whole, or fed piece by
// piece for what is too large to hold (a speech model read from disk or from the network).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

struct evp_md_ctx_st;

namespace oskelt {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything given so far; the object is spent afterwards.
  std::string hex();

 private:
  evp_md_ctx_st* ctx_;
};

std::string sha256_hex(std::string_view bytes);
// The file's digest, read through one 64 KiB buffer; the system's text when it cannot be read.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// A digest written as 64 hexadecimal digits of either case, in lower case; nothing for any other
// text.
std::optional<std::string> sha256_from_hex(std::string_view text);

}  // namespace oskelt
