// The JSON reader with its depth and duplicate checks: every text is read or refused with the
// one failure wording, and whatever it reads is written back to the same value.

#include "fuzz.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const auto plain = parse_json_text(text);
  const auto strict = parse_json_text(text, [](const JsonPath&, const std::string&) { return true; });
  if (!plain) {
    FUZZ_CHECK(fuzz::is_reader_failure(plain.error()));
    FUZZ_CHECK(!strict && strict.error() == plain.error());
    return 0;
  }
  // The parser takes only UTF-8, so what it accepts is text the page can be given.
  FUZZ_CHECK(is_valid_utf8(text));
  const std::string written = to_compact(*plain);
  FUZZ_CHECK(is_valid_utf8(written));
  const auto again = parse_json_text(written);
  FUZZ_CHECK(again && *again == *plain);
  FUZZ_CHECK(strict ? *strict == *plain : strict.error().starts_with("duplicate field `"));
  return 0;
}
