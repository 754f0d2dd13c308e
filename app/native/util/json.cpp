#include "util/json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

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

Result<std::int64_t> read_i64(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
    return Error{"invalid value: integer `" + std::to_string(u) + "`, expected i64"};
  }
  return Error{invalid_type(value, "i64")};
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

// "at line L column C" of the byte at `position` (1-based; past the end, the last byte; 0 for an
// empty text), its column counted from 1 as the depth check counts it.
std::string at_place(std::string_view text, std::size_t position) {
  position = std::min(position, text.size());
  std::size_t line = 1, column = 0;
  if (position > 0) {
    const std::string_view before = text.substr(0, position - 1);
    line += static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.find_last_of('\n');
    column = line_start == std::string_view::npos ? position : position - 1 - line_start;
  }
  return "at line " + std::to_string(line) + " column " + std::to_string(column);
}

// The parser's complaint without its library prefix, its parsing context and the bytes it last
// read (which may be long or not even text).
std::string short_reason(std::string_view what) {
  if (const auto end = what.find("] "); what.starts_with("[json.exception.") && end != std::string_view::npos)
    what.remove_prefix(end + 2);
  if (what.starts_with("number overflow")) return "number out of range";
  if (what.starts_with("parse error")) {
    if (const auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
  }
  if (what.starts_with("syntax error while parsing ")) {
    if (const auto dash = what.find(" - "); dash != std::string_view::npos) what.remove_prefix(dash + 3);
  }
  if (const auto last = what.find("; last read: "); last != std::string_view::npos) what = what.substr(0, last);
  return std::string(what);
}

// Where the nesting first goes deeper than the limit, found by one pass over the text outside
// strings; a document that is not JSON is left to the parser to describe.
std::optional<std::string> too_deep(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > JSON_MAX_DEPTH)
        return "nesting deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels " + at_place(text, i + 1);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// Builds the value from the parser's events, keeping for each open container its place in the
// document and where its next value goes; records the first key the rule forbids to repeat (a
// key the object being built already holds), and where the parser failed. The path is one
// shared stack, so the watch stays linear in the document's size.
class Builder {
 public:
  explicit Builder(const DuplicateRule* rule) : rule_(rule) {}

  bool null() { return place(nullptr), true; }
  bool boolean(bool v) { return place(v), true; }
  bool number_integer(Json::number_integer_t v) { return place(v), true; }
  bool number_unsigned(Json::number_unsigned_t v) { return place(v), true; }
  bool number_float(Json::number_float_t v, const std::string&) { return place(v), true; }
  bool string(std::string& v) { return place(std::move(v)), true; }
  bool binary(Json::binary_t&) { return false; }  // not produced by the text format
  bool start_object(std::size_t) { return open(Json::object(), false); }
  bool start_array(std::size_t) { return open(Json::array(), true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(std::string& key) {
    Scope& scope = scopes_.back();
    auto& members = scope.value->get_ref<Json::object_t&>();
    // A repeated key keeps its last value: the slot is reused.
    const auto [slot, added] = members.try_emplace(std::move(key));
    scope.slot = &*slot;
    if (!added && rule_ && !duplicate_ && (*rule_)(path_, slot->first)) duplicate_ = slot->first;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    failure_ = {position, e.what()};
    return false;
  }

  Json& root() { return root_; }
  const std::optional<std::string>& duplicate() const { return duplicate_; }
  const std::optional<std::pair<std::size_t, std::string>>& failure() const { return failure_; }

 private:
  struct Scope {
    Json* value = nullptr;
    bool is_array = false;
    std::size_t index = static_cast<std::size_t>(-1);  // the position of the last element placed
    Json::object_t::value_type* slot = nullptr;        // the member of the last key read
  };

  // Only the innermost open container grows, and an object's members stay where they are, so
  // the pointers to the open ones stay valid.
  Json* place(Json&& v) {
    if (scopes_.empty()) return &(root_ = std::move(v));
    Scope& scope = scopes_.back();
    if (scope.is_array) {
      ++scope.index;
      scope.value->push_back(std::move(v));
      return &scope.value->back();
    }
    scope.slot->second = std::move(v);
    return &scope.slot->second;
  }
  bool open(Json&& empty, bool is_array) {
    if (!scopes_.empty()) {
      const Scope& parent = scopes_.back();
      if (parent.is_array) path_.emplace_back(parent.index + 1);
      else path_.emplace_back(parent.slot->first);
    }
    Json* value = place(std::move(empty));
    Scope& scope = scopes_.emplace_back();
    scope.value = value;
    scope.is_array = is_array;
    return true;
  }
  bool close() {
    scopes_.pop_back();
    if (!scopes_.empty()) path_.pop_back();
    return true;
  }

  const DuplicateRule* rule_;
  Json root_;
  std::vector<Scope> scopes_;
  JsonPath path_;  // the places of the open containers below the root
  std::optional<std::string> duplicate_;
  std::optional<std::pair<std::size_t, std::string>> failure_;
};

// Every failure reads "<reason> at line L column C".
Result<Json> parse_with(std::string_view text, const DuplicateRule* rule) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return Error{"expected value at line 1 column 1"};
  if (auto deep = too_deep(text)) return Error{*deep};
  Builder builder(rule);
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (const auto& failure = builder.failure())
    return Error{short_reason(failure->second) + " " + at_place(text, failure->first)};
  if (!parsed) return Error{"invalid value " + at_place(text, text.size())};
  // The parser takes a NUL byte for the end of the text; whatever follows it is not white space.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos)
    return Error{"expected end of input " + at_place(text, nul + 1)};
  if (builder.duplicate()) return Error{"duplicate field `" + *builder.duplicate() + "`"};
  return std::move(builder.root());
}

}  // namespace

Result<Json> parse_json_text(std::string_view text) { return parse_with(text, nullptr); }

Result<Json> parse_json_text(std::string_view text, const DuplicateRule& rule) { return parse_with(text, &rule); }

}  // namespace oskelt
