#pragma once
// What the fuzz targets share: the input as text, a check that stops the run on a broken
// property (libFuzzer keeps the input as a crash), and the form every JSON reader failure has.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "util/json.h"

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

namespace oskelt::fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its first NUL byte; `rest` keeps what follows it.
inline std::string_view take_field(std::string_view& rest) {
  const auto end = rest.find('\0');
  const std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

// "<reason> at line L column C" (or a duplicate), readable text, none of the library's prefix.
inline bool is_reader_failure(const std::string& text) {
  if (!is_valid_utf8(text) || text.find("json.exception") != std::string::npos) return false;
  if (text.starts_with("duplicate field `")) return text.ends_with("`");
  const auto at = text.rfind(" at line ");
  const auto column = text.rfind(" column ");
  if (at == std::string::npos || at == 0 || column == std::string::npos || column < at) return false;
  const std::string line = text.substr(at + 9, column - at - 9);
  const std::string col = text.substr(column + 8);
  auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
  return digits(line) && digits(col);
}

// A folder of this process under the system's temporary folder, created once.
inline const std::filesystem::path& scratch_folder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("oskelt-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

}  // namespace oskelt::fuzz
