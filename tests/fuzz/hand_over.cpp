// What a later start hands the running program, as any program of the user may send it: read
// without failing into texts only. Any arguments and folder are written within the size the
// running program reads, and read back as sent, but for the arguments left out at the end.

#include <algorithm>

#include "bar/launch.h"
#include "fuzz.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const HandOver got = read_hand_over(text);
  if (!is_valid_utf8(text.substr(0, text.find('\n')))) FUZZ_CHECK(got == HandOver{});

  // The input as a start's own arguments and folder (texts the shell has as UTF-8).
  if (!is_valid_utf8(text)) return 0;
  std::string_view rest = text;
  const std::string cwd(fuzz::take_field(rest));
  const std::string startup_id(fuzz::take_field(rest));
  std::vector<std::string> args;
  while (!rest.empty()) args.emplace_back(fuzz::take_field(rest));
  const std::string line = hand_over_line(args, cwd, startup_id);
  FUZZ_CHECK(line.size() <= HAND_OVER_MAX && line.ends_with('\n'));
  FUZZ_CHECK(line.find('\n') == line.size() - 1);
  const HandOver sent = read_hand_over(line);
  FUZZ_CHECK(sent.cwd == cwd || sent.cwd.empty());
  FUZZ_CHECK(sent.startup_id == startup_id || sent.startup_id.empty());
  FUZZ_CHECK(sent.args.size() <= args.size() && std::equal(sent.args.begin(), sent.args.end(), args.begin()));
  return 0;
}
