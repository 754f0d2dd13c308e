#include "bar/launch.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace oskelt {

bool started_hidden(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--hidden") != args.end();
}

std::optional<std::string> make_invoke_key(RandomSource& random) {
  static constexpr char Z85[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  std::array<std::uint8_t, 16> bytes{};
  if (!random.fill(bytes)) return std::nullopt;
  std::string key;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t v = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                      (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
    char group[5];
    for (int j = 4; j >= 0; --j, v /= 85) group[j] = Z85[v % 85];
    key.append(group, 5);
  }
  return key;
}

}  // namespace oskelt
