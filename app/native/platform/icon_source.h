#pragma once
// The desktop's icon of a path (by its type; a folder the folder icon) or of an application
// path "shell:AppsFolder\<id>" (its desktop entry's icon). Callable from any thread; the work
// may be handed to the GUI thread, so never call with a lock of Core held.

#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace oskelt {

struct IconBitmap {
  int width = 0;
  int height = 0;
  // Blue, green, red, alpha per pixel, colour premultiplied by alpha, rows top to bottom.
  std::vector<std::uint8_t> bgra;
};

// True when every alpha is 0. The desktop's bitmaps always carry alpha (they are painted on a
// transparent image), so such a one is a picture in which nothing was painted: no icon.
inline bool paints_nothing(std::span<const std::uint8_t> bgra) {
  for (std::size_t p = 3; p < bgra.size(); p += 4)
    if (bgra[p] != 0) return false;
  return true;
}

class IconSource {
 public:
  virtual ~IconSource() = default;
  // An icon of at least 64 x 64 pixels for a path given as the file system's bytes; nothing
  // when there is none.
  virtual std::optional<IconBitmap> icon_bitmap(const std::string& path) = 0;
};

}  // namespace oskelt
