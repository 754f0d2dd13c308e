#include "sync/sync_protocol.h"

#include <charconv>

namespace oskelt {

namespace {

Json item_wire_form(const Item& item) {
  Json j = Json::object();
  j["data"] = item.data;
  j["deleted"] = item.deleted;
  if (item.device) j["device"] = *item.device;
  j["id"] = item.id;
  j["kind"] = item.kind;
  j["updated_at"] = item.updated_at;
  return j;
}

// A key given twice in the reply object or in one of its items (by key or by position) makes
// the reply unreadable; other objects (item data, values of unknown keys) may repeat keys.
bool is_duplicate_record_key(const JsonPath& where, const std::string&) {
  if (where.empty()) return true;
  if (where.size() != 2 || !std::holds_alternative<std::size_t>(where[1])) return false;
  return where[0] == JsonPath::value_type(std::string("items")) || where[0] == JsonPath::value_type(std::size_t{1});
}

Error missing(const char* field) { return Error{std::string("missing field `") + field + "`"}; }

// The item's values are moved out of `v`, which the reply reader no longer needs.
Result<Item> take_item(Json& v) {
  Item item;
  Json* kind = nullptr;
  Json* id = nullptr;
  Json* updated_at = nullptr;
  Json* deleted = nullptr;
  Json* device = nullptr;
  if (v.is_object()) {
    auto field = [&](const char* key) { auto it = v.find(key); return it == v.end() ? nullptr : &*it; };
    kind = field("kind");
    id = field("id");
    updated_at = field("updated_at");
    deleted = field("deleted");
    device = field("device");
    if (Json* data = field("data")) item.data = std::move(*data);
  } else if (v.is_array()) {
    if (v.size() < 4) return Error{"invalid length " + std::to_string(v.size()) + ", expected struct Item with 6 elements"};
    if (v.size() > 6) return Error{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
    kind = &v[0];
    id = &v[1];
    item.data = std::move(v[2]);
    updated_at = &v[3];
    if (v.size() > 4) deleted = &v[4];
    if (v.size() > 5) device = &v[5];
  } else {
    return Error{invalid_type(v, "struct Item")};
  }
  if (!kind) return missing("kind");
  if (!id) return missing("id");
  if (!updated_at) return missing("updated_at");
  auto kind_text = read_string(*kind);
  if (!kind_text) return Error{kind_text.error()};
  auto id_text = read_string(*id);
  if (!id_text) return Error{id_text.error()};
  auto stamp = read_i64(*updated_at);
  if (!stamp) return Error{stamp.error()};
  item.kind = std::move(*kind_text);
  item.id = std::move(*id_text);
  item.updated_at = *stamp;
  if (deleted) {
    auto flag = read_bool(*deleted);
    if (!flag) return Error{flag.error()};
    item.deleted = *flag;
  }
  if (device && !device->is_null()) {
    auto name = read_string(*device);
    if (!name) return Error{name.error()};
    item.device = std::move(*name);
  }
  return item;
}

Result<std::vector<Item>> items_from_json(Json& v) {
  if (!v.is_array()) return Error{invalid_type(v, "a sequence")};
  std::vector<Item> items;
  items.reserve(v.size());
  for (auto& element : v) {
    auto item = take_item(element);
    if (!item) return Error{item.error()};
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace

Result<Item> item_from_json(const Json& value) {
  Json copy = value;
  return take_item(copy);
}

std::string sync_request_body(std::int64_t cursor, const std::string& device, const std::vector<Item>& items) {
  Json body = Json::object();
  body["cursor"] = cursor;
  body["device"] = device;
  Json& list = body["items"] = Json::array();
  for (const auto& item : items) list.push_back(item_wire_form(item));
  return to_compact(body);
}

Result<SyncResp> parse_sync_resp(std::string_view body) {
  auto parsed = parse_json_text(body, is_duplicate_record_key);
  if (!parsed) return Error{parsed.error()};
  Json& v = *parsed;
  const Json* cursor = nullptr;
  Json* items = nullptr;
  if (v.is_object()) {
    if (auto it = v.find("cursor"); it != v.end()) cursor = &*it;
    if (auto it = v.find("items"); it != v.end()) items = &*it;
    if (!cursor) return missing("cursor");
    if (!items) return missing("items");
  } else if (v.is_array()) {
    if (v.size() != 2) return Error{"invalid length " + std::to_string(v.size()) + ", expected struct SyncResp with 2 elements"};
    cursor = &v[0];
    items = &v[1];
  } else {
    return Error{invalid_type(v, "struct SyncResp")};
  }
  auto value = read_i64(*cursor);
  if (!value) return Error{value.error()};
  auto list = items_from_json(*items);
  if (!list) return Error{list.error()};
  return SyncResp{*value, std::move(*list)};
}

std::optional<std::int64_t> parse_cursor_text(std::string_view text) {
  const bool signed_text = !text.empty() && (text.front() == '+' || text.front() == '-');
  const std::string_view digits = signed_text ? text.substr(1) : text;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // from_chars takes a "-" but not a "+".
  if (text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace oskelt
