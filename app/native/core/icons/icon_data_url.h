#pragma once
// File icons for the page as PNG data URLs ("data:image/png;base64,..."). The process-wide
// cache remembers every path asked, failures included, for the life of the process; its lock is
// held only for the lookup and the store, never while an icon is made. Callable from any
// thread (the file_icon command runs on the blocking pool).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/icon_source.h"

namespace oskelt {

// The icon of the path (named as search hits name it, path_text) as a data URL, from the cache
// or made now; nothing when there is none. The cache is keyed by the text as received.
std::optional<std::string> icon_data_url(IconSource* source, const std::string& path);

// Premultiplied B,G,R,A to straight R,G,B,A.
std::vector<std::uint8_t> straight_rgba(std::span<const std::uint8_t> bgra);
// An 8-bit RGBA PNG; nothing when the encoder fails.
std::optional<std::string> encode_png(int width, int height, std::span<const std::uint8_t> rgba);
std::string base64(std::string_view bytes);

}  // namespace oskelt
