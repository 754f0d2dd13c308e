#include "util/path_text.h"

#include "util/json.h"

namespace oskelt {

namespace {

constexpr std::string_view FILE_SCHEME = "file://";

bool kept_in_uri(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string path_text(std::string_view bytes) {
  if (is_valid_utf8(bytes) && !bytes.starts_with(FILE_SCHEME)) return std::string(bytes);
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out(FILE_SCHEME);
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (kept_in_uri(c)) out.push_back(b);
    else out.append({'%', digits[c >> 4], digits[c & 15]});
  }
  return out;
}

std::string path_bytes(std::string_view text) {
  if (!text.starts_with(FILE_SCHEME)) return std::string(text);
  text.remove_prefix(FILE_SCHEME.size());
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
    if (low < 0) {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

}  // namespace oskelt
