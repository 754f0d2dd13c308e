#include "util/json.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

namespace oskelt {

std::string to_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string to_compact(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_quote(std::string_view text) { return to_compact(Json(std::string(text))); }

static std::string describe_float(double d) {
  if (!std::isfinite(d)) return d != d ? "NaN" : (d > 0 ? "inf" : "-inf");
  std::string text = Json(d).dump();
  // The reader always shows a decimal point or an exponent.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + describe_float(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + json_quote(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unknown";
  }
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe_value(found) + ", expected " + std::string(expected);
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return Error{invalid_type(value, "a string")};
  return value.get<std::string>();
}

Result<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return Error{invalid_type(value, "a boolean")};
  return value.get<bool>();
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

namespace {

// Where the nesting first goes deeper than the limit, found by one pass over the text outside
// strings; a document that is not JSON is left to the parser to describe.
std::optional<std::string> too_deep(std::string_view text) {
  std::size_t depth = 0, line = 1, column = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    }
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > JSON_MAX_DEPTH)
        return "nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels at line " + std::to_string(line) +
               ", column " + std::to_string(column);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

Result<Json> parse_with(std::string_view text, const Json::parser_callback_t& callback) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return Error{"expected value at line 1 column 1"};
  if (auto deep = too_deep(text)) return Error{*deep};
  try {
    return Json::parse(text.begin(), text.end(), callback);
  } catch (const Json::exception& e) {
    return Error{e.what()};
  }
}

// Follows the parser through the document, keeping the path to the open container and, for
// each open object, the keys seen so far; records the first key the rule forbids to repeat.
// The path is one shared stack, so the watch stays linear in the document's size.
class DuplicateWatch {
 public:
  explicit DuplicateWatch(const DuplicateRule& rule) : rule_(rule) {}

  bool on_event(Json::parse_event_t event, const Json& parsed) {
    using E = Json::parse_event_t;
    switch (event) {
      case E::object_start:
      case E::array_start:
        if (!scopes_.empty()) {
          Scope& parent = scopes_.back();
          if (parent.is_array) path_.emplace_back(++parent.index);
          else path_.emplace_back(parent.last_key);
        }
        scopes_.emplace_back().is_array = event == E::array_start;
        break;
      case E::key: {
        Scope& scope = scopes_.back();
        scope.last_key = parsed.get<std::string>();
        if (!duplicate_ && !scope.seen.insert(scope.last_key).second && rule_(path_, scope.last_key))
          duplicate_ = scope.last_key;
        break;
      }
      case E::value:
        if (!scopes_.empty() && scopes_.back().is_array) ++scopes_.back().index;
        break;
      case E::object_end:
      case E::array_end:
        scopes_.pop_back();
        if (!scopes_.empty()) path_.pop_back();
        break;
    }
    return true;
  }

  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  struct Scope {
    bool is_array = false;
    std::size_t index = static_cast<std::size_t>(-1);  // the position of the last element seen
    std::string last_key;
    std::set<std::string> seen;
  };
  const DuplicateRule& rule_;
  std::vector<Scope> scopes_;
  JsonPath path_;  // the places of the open containers below the root
  std::optional<std::string> duplicate_;
};

}  // namespace

Result<Json> parse_json_text(std::string_view text) { return parse_with(text, nullptr); }

Result<Json> parse_json_text(std::string_view text, const DuplicateRule& rule) {
  DuplicateWatch watch(rule);
  auto parsed = parse_with(text, [&](int, Json::parse_event_t event, Json& value) { return watch.on_event(event, value); });
  if (!parsed) return parsed;
  if (watch.duplicate()) return Error{"duplicate field `" + *watch.duplicate() + "`"};
  return parsed;
}

}  // namespace oskelt
