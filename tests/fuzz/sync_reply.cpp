// The reply of "/api/sync": read or refused with the reader's wording; the items it gives,
// sent back in a request body, read back the same.

#include "fuzz.h"
#include "sync/sync_protocol.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto reply = parse_sync_resp(fuzz::text_of(data, size));
  if (!reply) {
    // The reader's failure, or the record reader's own (which may quote a string of the reply).
    const std::string& text = reply.error();
    FUZZ_CHECK(is_valid_utf8(text));
    FUZZ_CHECK(fuzz::is_reader_failure(text) || text.starts_with("invalid type: ") || text.starts_with("invalid length ") ||
               text.starts_with("invalid value: ") || text.starts_with("missing field `"));
    return 0;
  }
  // The request's "device" key is one the reply reader skips.
  const std::string body = sync_request_body(reply->cursor, "poste", reply->items);
  FUZZ_CHECK(is_valid_utf8(body));
  const auto again = parse_sync_resp(body);
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->cursor == reply->cursor && again->items == reply->items);
  return 0;
}
