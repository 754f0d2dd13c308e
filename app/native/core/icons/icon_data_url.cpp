#include "icons/icon_data_url.h"

#include <openssl/evp.h>
#include <png.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "util/path_text.h"

namespace oskelt {

namespace {

std::mutex cache_mutex;
std::map<std::string, std::optional<std::string>, std::less<>>& icon_cache() {
  static std::map<std::string, std::optional<std::string>, std::less<>> cache;
  return cache;
}

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// libpng reports failures by long jump: nothing here may need a destructor between setjmp and
// the end of the writing.
bool write_png(png_structp png, png_infop info, int width, int height, png_bytep* rows, std::string* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append_png_bytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

std::optional<std::string> make_data_url(IconSource* source, const std::string& path) {
  if (!source) return std::nullopt;
  const auto bitmap = source->icon_bitmap(path);
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 ||
      bitmap->bgra.size() != static_cast<std::size_t>(bitmap->width) * bitmap->height * 4 ||
      paints_nothing(bitmap->bgra))
    return std::nullopt;
  const auto png = encode_png(bitmap->width, bitmap->height, straight_rgba(bitmap->bgra));
  if (!png) return std::nullopt;
  return "data:image/png;base64," + base64(*png);
}

}  // namespace

std::vector<std::uint8_t> straight_rgba(std::span<const std::uint8_t> bgra) {
  std::vector<std::uint8_t> out(bgra.size());
  for (std::size_t p = 0; p + 3 < bgra.size(); p += 4) {
    const unsigned b = bgra[p], g = bgra[p + 1], r = bgra[p + 2], a = bgra[p + 3];
    if (a == 0) continue;
    auto straight = [a](unsigned c) { return static_cast<std::uint8_t>(std::min(255u, (c * 255 + a / 2) / a)); };
    out[p] = straight(r), out[p + 1] = straight(g), out[p + 2] = straight(b);
    out[p + 3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

std::optional<std::string> encode_png(int width, int height, std::span<const std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgba.data()) + static_cast<std::size_t>(y) * width * 4;
  std::string out;
  const bool ok = info && write_png(png, info, width, height, rows.data(), &out);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) return std::nullopt;
  return out;
}

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> icon_data_url(IconSource* source, const std::string& path) {
  {
    std::lock_guard lock(cache_mutex);
    const auto& cache = icon_cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
  }
  auto url = make_data_url(source, path_bytes(path));
  std::lock_guard lock(cache_mutex);
  icon_cache()[path] = url;
  return url;
}

}  // namespace oskelt
