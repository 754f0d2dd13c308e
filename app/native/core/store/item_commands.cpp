#include "store/item_commands.h"

#include "util/uuid.h"

namespace oskelt {

namespace {

constexpr const char* SAVE_FAILED = "Enregistrement impossible : ";

// The id given, even an empty one, or a new version-4 UUID.
Result<std::string> id_or_new(Core& core, const std::optional<std::string>& id) {
  if (id) return *id;
  if (auto fresh = new_uuid_v4(*core.fx.random)) return std::move(*fresh);
  return Error{std::string(SAVE_FAILED) + "source aléatoire indisponible"};
}

}  // namespace

ItemWrite read_write(ArgReader& args) {
  ItemWrite write;
  write.kind = args.text("kind");
  write.id = args.optional_text("id");
  write.data = args.any("data");
  write.deleted = args.optional_bool("deleted");
  return write;
}

Result<Item> save_item(Core& core, const std::string& kind, const std::optional<std::string>& id,
                       const Json& data, bool deleted) {
  const std::string device = core.settings.lock()->device_name;
  auto item_id = id_or_new(core, id);
  if (!item_id) return Error{item_id.error()};
  Result<Item> stored = [&] {
    auto db = core.db.lock();
    return put_item(*db, *core.fx.clock, kind, *item_id, data, deleted, device);
  }();
  if (!stored) return Error{SAVE_FAILED + stored.error()};
  wake_sync(core);
  return stored;
}

Result<std::vector<Item>> save_items(Core& core, std::vector<ItemWrite> writes) {
  const std::string device = core.settings.lock()->device_name;
  std::vector<Item> items;
  items.reserve(writes.size());
  for (ItemWrite& write : writes) {
    auto item_id = id_or_new(core, write.id);
    if (!item_id) return Error{item_id.error()};
    items.push_back(Item{std::move(write.kind), std::move(*item_id), std::move(write.data), 0, write.deleted, {}});
  }
  Result<std::vector<Item>> stored = [&] {
    auto db = core.db.lock();
    return put_items(*db, *core.fx.clock, std::move(items), device);
  }();
  if (!stored) return Error{SAVE_FAILED + stored.error()};
  wake_sync(core);
  return stored;
}

void add_item_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("items_list", Runs::call, [core](ArgReader& args) {
    const std::string kind = args.text("kind");
    if (args.failed()) return args.failure();
    auto items = [&] {
      auto db = core->db.lock();
      return list_items(*db, kind);
    }();
    if (!items) return Answer::fail(STORE_UNREADABLE + items.error());
    return Answer::json_text(items_to_json(*items));
  });

  dispatcher.add("item_put", Runs::call, [core](ArgReader& args) {
    const ItemWrite write = read_write(args);
    if (args.failed()) return args.failure();
    auto stored = save_item(*core, write.kind, write.id, write.data, write.deleted);
    if (!stored) return Answer::fail(stored.error());
    return Answer::json_text(item_to_json(*stored));
  });

  dispatcher.add("items_put", Runs::call, [core](ArgReader& args) {
    std::vector<ItemWrite> writes;
    args.each("items", [&](ArgReader& element) { writes.push_back(read_write(element)); });
    if (args.failed()) return args.failure();
    auto stored = save_items(*core, std::move(writes));
    if (!stored) return Answer::fail(stored.error());
    return Answer::json_text(items_to_json(*stored));
  });
}

}  // namespace oskelt
