#include "util/text.h"

#include "util/json.h"

namespace oskelt {

namespace {

// Decodes one code point at text[i], advancing i; malformed input yields U+FFFD and advances
// by one byte (the maximal-subpart rule is not needed here).
char32_t decode_one(std::string_view text, std::size_t& i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) { ++i; return c; }
  std::size_t len;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
  else { ++i; return 0xFFFD; }
  if (i + len > text.size()) { ++i; return 0xFFFD; }
  for (std::size_t k = 1; k < len; ++k) {
    const auto cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) { ++i; return 0xFFFD; }
    cp = (cp << 6) | (cc & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

}  // namespace

std::u32string utf8_to_u32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(decode_one(text, i));
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) append_utf8(out, c);
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string trim_unicode_space(std::string_view text) {
  std::u32string wide = utf8_to_u32(text);
  std::size_t b = 0, e = wide.size();
  while (b < e && is_unicode_space(wide[b])) ++b;
  while (e > b && is_unicode_space(wide[e - 1])) --e;
  return u32_to_utf8(std::u32string_view(wide).substr(b, e - b));
}

std::vector<std::string> split_unicode_space(std::string_view text) {
  std::vector<std::string> fields;
  std::u32string field;
  for (char32_t c : utf8_to_u32(text) + U" ") {
    if (!is_unicode_space(c)) {
      field += c;
    } else if (!field.empty()) {
      fields.push_back(u32_to_utf8(field));
      field.clear();
    }
  }
  return fields;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

std::string lossy_text(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : u32_to_utf8(utf8_to_u32(bytes));
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    decode_one(text, i);
    ++n;
  }
  return n;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t MIO = std::size_t{1} << 20;
  return bytes % MIO == 0 ? std::to_string(bytes / MIO) + " Mio" : std::to_string(bytes) + " octets";
}

}  // namespace oskelt
