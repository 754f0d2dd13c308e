#pragma once
// The wire form of "/api/sync": the request body written byte for byte, the reply read by
// strict rules (exact keys, a key given twice fails, object or positional array, nothing but
// white space after the value), and the cursor's text in the meta table. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/item.h"
#include "util/result.h"

namespace oskelt {

inline constexpr std::size_t SYNC_BATCH_MAX = 2000;

struct SyncResp {
  std::int64_t cursor = 0;
  std::vector<Item> items;
};

// Compact JSON, keys in byte order at every depth: cursor, device, items; each item data,
// deleted, device (left out when absent), id, kind, updated_at.
std::string sync_request_body(std::int64_t cursor, const std::string& device, const std::vector<Item>& items);

// One received item: an object with exact keys or a positional array (kind, id, data,
// updated_at, deleted, device); repeated keys are the reply reader's concern.
Result<Item> item_from_json(const Json& value);

// The reply body; the error is the JSON reader's description ("struct SyncResp", "struct Item").
Result<SyncResp> parse_sync_resp(std::string_view body);

// An optional sign and decimal digits within the signed 64-bit range, nothing else.
std::optional<std::int64_t> parse_cursor_text(std::string_view text);

}  // namespace oskelt
