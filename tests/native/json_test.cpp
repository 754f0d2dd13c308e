// The JSON reader: what it refuses and how it says so (the text reaches the user as it is).

#include <gtest/gtest.h>

#include "util/json.h"

namespace oskelt {
namespace {

TEST(JsonReader, FailuresGiveAShortReasonAndTheirPlace) {
  const std::pair<std::string, std::string> cases[] = {
      {"<html>rate limited</html>", "invalid literal at line 1 column 1"},
      {"{\"assets\":[]} []", "unexpected '['; expected end of input at line 1 column 15"},
      {"{\n  \"a\": tru\n}", "invalid literal at line 2 column 11"},
      {"", "unexpected end of input; expected '[', '{', or a literal at line 1 column 0"},
      {"[1,", "unexpected end of input; expected '[', '{', or a literal at line 1 column 3"},
      {"[1,\n", "unexpected end of input; expected '[', '{', or a literal at line 1 column 4"},
      {"{\"a\" 1}", "unexpected number literal; expected ':' at line 1 column 6"},
      {"[1e999]", "number out of range at line 1 column 6"},
      {"\"\xC3\x28\"", "invalid string: ill-formed UTF-8 byte at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      // The parser alone would stop at the NUL byte and take the text for a whole document.
      {std::string("{}\0{", 4), "expected end of input at line 1 column 3"},
      {std::string("1\n\0x", 4), "expected end of input at line 2 column 1"},
      {std::string(513, '['), "nesting deeper than 512 levels at line 1 column 513"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = parse_json_text(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), expected);
    // The duplicate watch does not change what a bad text is told.
    EXPECT_EQ(parse_json_text(text, [](const JsonPath&, const std::string&) { return true; }).error(), expected);
  }
}

TEST(JsonReader, RepeatedKeysKeepTheLastValueUnlessTheRuleRefusesThem) {
  const std::string text = R"({"a":1,"b":{"a":[2,{"c":3,"c":4}]},"a":5})";
  const auto lenient = parse_json_text(text);
  ASSERT_TRUE(lenient);
  EXPECT_EQ(to_compact(*lenient), R"({"a":5,"b":{"a":[2,{"c":4}]}})");

  std::vector<std::string> places;
  const auto watched = parse_json_text(text, [&](const JsonPath& where, const std::string& key) {
    std::string place;
    for (const auto& step : where)
      place += std::holds_alternative<std::string>(step) ? std::get<std::string>(step) : std::to_string(std::get<std::size_t>(step));
    places.push_back(place + ":" + key);
    return where.empty();
  });
  ASSERT_FALSE(watched);
  EXPECT_EQ(watched.error(), "duplicate field `a`");
  EXPECT_EQ(places, (std::vector<std::string>{"ba1:c", ":a"}));
}

}  // namespace
}  // namespace oskelt
