#include "bar/launch.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "util/json.h"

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

std::string hand_over_line(const std::vector<std::string>& args, std::string cwd, std::string startup_id) {
  const auto size_of = [](const Json& value) { return to_compact(value).size(); };
  const auto base = [&] { return Json{{"args", Json::array()}, {"cwd", cwd}, {"startup_id", startup_id}}; };
  if (size_of(base()) + 1 > HAND_OVER_MAX) startup_id.clear();
  if (size_of(base()) + 1 > HAND_OVER_MAX) cwd.clear();
  std::size_t size = size_of(base()) + 1;
  Json kept = Json::array();
  for (const std::string& arg : args) {
    size += size_of(Json(arg)) + (kept.empty() ? 0 : 1);
    if (size > HAND_OVER_MAX) break;
    kept.push_back(arg);
  }
  Json line = base();
  line["args"] = std::move(kept);
  return to_compact(line) + "\n";
}

HandOver read_hand_over(std::string_view line) {
  // What follows the newline is not part of the line, whatever it holds.
  line = line.substr(0, line.find('\n'));
  const Result<Json> parsed = parse_json_text(line);
  HandOver got;
  if (!parsed || !parsed->is_object()) return got;
  const Json& message = *parsed;
  if (auto a = message.find("args"); a != message.end() && a->is_array())
    for (const Json& arg : *a)
      if (arg.is_string()) got.args.push_back(arg.get<std::string>());
  if (auto c = message.find("cwd"); c != message.end() && c->is_string()) got.cwd = c->get<std::string>();
  if (auto id = message.find("startup_id"); id != message.end() && id->is_string())
    got.startup_id = id->get<std::string>();
  return got;
}

}  // namespace oskelt
