#pragma once
// JSON values of the native side. nlohmann's default object keeps members in ascending byte
// order of their keys, which is the order every JSON value is written in. Type errors use the
// wording of the system's JSON reader ("invalid type: string \"x\", expected a boolean"), since
// the page shows those texts as they are.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.h"

namespace oskelt {

using Json = nlohmann::json;

// Compact text (no blanks): quotation mark, reverse solidus and control characters escaped,
// everything else written as UTF-8.
std::string to_compact(const Json& value);
std::string to_compact(const nlohmann::ordered_json& value);
// One JSON string literal, escaped as to_compact does.
std::string json_quote(std::string_view text);

// How the reader names a value it did not expect: `string "x"`, `integer \`5\``, `map`...
std::string describe_value(const Json& value);
std::string invalid_type(const Json& found, std::string_view expected);

Result<std::string> read_string(const Json& value);
Result<bool> read_bool(const Json& value);
Result<std::int64_t> read_i64(const Json& value);

bool is_valid_utf8(std::string_view text);

// Deeper documents are refused before parsing: no reply or file needs more, and the checks
// and writers that walk a value stay within bounds.
inline constexpr std::size_t JSON_MAX_DEPTH = 512;

// One JSON value with only white space around it; a byte-order mark and nesting deeper than
// JSON_MAX_DEPTH are refused. Every failure reads "<short reason> at line L column C", without
// the library's own prefix or the bytes it last read, since the text reaches the user.
Result<Json> parse_json_text(std::string_view text);

// Where an object lies in the document: the keys and array positions that lead to it.
using JsonPath = std::vector<std::variant<std::string, std::size_t>>;
// Whether a key given twice in the object at that place makes the whole text invalid. The
// parsed value keeps the last of the two, so records must be checked while parsing.
using DuplicateRule = std::function<bool(const JsonPath& where, const std::string& key)>;

// As parse_json_text, failing with "duplicate field `key`" where the rule says so.
Result<Json> parse_json_text(std::string_view text, const DuplicateRule& rule);

}  // namespace oskelt
