#pragma once
// UTF-8 helpers. Texts are UTF-8 everywhere in the native side; bytes that are not valid
// UTF-8 decode to U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace oskelt {

std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);
void append_utf8(std::string& out, char32_t c);

// The code points with the Unicode White_Space property.
bool is_unicode_space(char32_t c);
std::string trim_unicode_space(std::string_view text);
// The fields between runs of Unicode white space, none of them empty.
std::vector<std::string> split_unicode_space(std::string_view text);
// Lines end at a line feed, a carriage return before it dropped; a last line feed ends the
// last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text);

// Bytes that are not UTF-8 decode to U+FFFD each.
std::string lossy_text(std::string_view bytes);

// Counts characters (code points), not bytes.
std::size_t count_chars(std::string_view text);

// A size for the user: "64 Mio" when it is a whole number of mebibytes, else "1234 octets".
std::string size_text(std::size_t bytes);

}  // namespace oskelt
