// One item as a peer may send it: read or refused, and an item that is read is written in its
// JSON form and read back the same.

#include "fuzz.h"
#include "state/item.h"
#include "sync/sync_protocol.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = parse_json_text(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto item = item_from_json(*value);
  if (!item) {
    FUZZ_CHECK(is_valid_utf8(item.error()));
    return 0;
  }
  const std::string written = item_to_json(*item);
  const auto reread = parse_json_text(written);
  FUZZ_CHECK(reread);
  const auto again = item_from_json(*reread);
  FUZZ_CHECK(again && *again == *item);
  FUZZ_CHECK(items_to_json({*item}) == "[" + written + "]");
  return 0;
}
