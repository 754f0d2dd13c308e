#pragma once
// Fast stepping through folded text, which is always valid UTF-8 (it is built from decoded
// characters), so no byte needs checking.

#include <cstddef>
#include <string_view>

namespace oskelt {

inline bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The character at s[i]; advances i past it.
inline char32_t next_utf8_char(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return ++i, b;
  const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  char32_t c = b & (0x7F >> len);
  for (std::size_t k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
  i += len;
  return c;
}

}  // namespace oskelt
