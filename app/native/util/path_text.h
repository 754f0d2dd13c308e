#pragma once
// File names on Linux are bytes. The index keeps the real bytes of every path (to open,
// reveal and draw it) and shows and scores their lossy UTF-8 text; the page names a path by
// path_text, which path_bytes turns back into the very bytes.

#include <string>
#include <string_view>

namespace oskelt {

// The path itself when it is UTF-8 (the usual case), else a "file://" URI of its bytes with
// every byte other than letters, digits, "-._~" and "/" percent-encoded. A UTF-8 path that
// itself begins with "file://" is written as a URI too, so that no text means two paths.
std::string path_text(std::string_view bytes);
// The bytes of a path named by path_text: a "file://" text is decoded (a "%" not followed by
// two hexadecimal digits stays as it is), any other text is the path itself.
std::string path_bytes(std::string_view text);

}  // namespace oskelt
