#pragma once
// One synchronised record. The store never interprets kind or data; the page defines them.

#include <cstdint>
#include <optional>
#include <string>

#include "util/json.h"

namespace oskelt {

struct Item {
  std::string kind;
  std::string id;
  Json data;                  // objects keep their members in byte order of their keys
  std::int64_t updated_at = 0;  // milliseconds since 1970, stamped by the store
  bool deleted = false;
  std::optional<std::string> device;

  bool operator==(const Item&) const = default;
};

// Compact: "kind","id","data","updated_at","deleted", then "device" only when present.
std::string item_to_json(const Item& item);
// A JSON array of items, "[]" when empty.
std::string items_to_json(const std::vector<Item>& items);

}  // namespace oskelt
