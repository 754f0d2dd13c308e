// The mirroring tool's log as it may write it: the error line picked is a whole line of the log
// holding "ERROR", the first such.

#include <algorithm>

#include "fuzz.h"
#include "phone/phone.h"
#include "util/text.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view log = fuzz::text_of(data, size);
  const auto line = first_error_line(log);
  const auto lines = split_lines(log);
  const auto first = std::find_if(lines.begin(), lines.end(),
                                  [](std::string_view l) { return l.find("ERROR") != std::string_view::npos; });
  FUZZ_CHECK(line.has_value() == (first != lines.end()));
  if (line) {
    FUZZ_CHECK(*line == *first);
    FUZZ_CHECK(line->find('\n') == std::string::npos);
  }
  return 0;
}
