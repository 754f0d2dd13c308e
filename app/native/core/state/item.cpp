#include "state/item.h"

namespace oskelt {

std::string item_to_json(const Item& item) {
  std::string out = "{\"kind\":" + json_quote(item.kind) + ",\"id\":" + json_quote(item.id) +
                    ",\"data\":" + to_compact(item.data) +
                    ",\"updated_at\":" + std::to_string(item.updated_at) +
                    ",\"deleted\":" + (item.deleted ? "true" : "false");
  if (item.device) out += ",\"device\":" + json_quote(*item.device);
  out += '}';
  return out;
}

std::string items_to_json(const std::vector<Item>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += item_to_json(items[i]);
  }
  out += ']';
  return out;
}

}  // namespace oskelt
