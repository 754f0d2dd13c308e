// The hotkey text of the settings as a hand-edited file may hold it: read or refused with a
// readable reason, and a shortcut that is read writes back as a text that reads the same.

#include <algorithm>

#include "bar/hotkey_text.h"
#include "fuzz.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  const auto shortcut = parse_shortcut(text);
  if (!shortcut) {
    FUZZ_CHECK(!shortcut.error().empty());
    if (is_valid_utf8(text)) FUZZ_CHECK(is_valid_utf8(shortcut.error()));
    return 0;
  }
  const std::string written = shortcut_text(*shortcut);
  const auto again = parse_shortcut(written);
  FUZZ_CHECK(again && *again == *shortcut);
  FUZZ_CHECK(shortcut_text(*again) == written);
  const auto names = hotkey_key_names();
  FUZZ_CHECK(std::find(names.begin(), names.end(), shortcut->key) != names.end());
  return 0;
}
