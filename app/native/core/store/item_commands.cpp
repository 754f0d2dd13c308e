#include "store/item_commands.h"

#include "util/uuid.h"

namespace oskelt {

Result<Item> save_item(Core& core, const std::string& kind, const std::optional<std::string>& id,
                       const Json& data, bool deleted) {
  const std::string device = core.settings.lock()->device_name;
  std::string item_id;
  if (id) {
    item_id = *id;
  } else if (auto fresh = new_uuid_v4(*core.fx.random)) {
    item_id = std::move(*fresh);
  } else {
    return Error{"Enregistrement impossible : source aléatoire indisponible"};
  }
  Result<Item> stored = [&] {
    auto db = core.db.lock();
    return put_item(*db, *core.fx.clock, kind, item_id, data, deleted, device);
  }();
  if (!stored) return Error{"Enregistrement impossible : " + stored.error()};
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
    if (!items) return Answer::fail(kStoreUnreadable + items.error());
    return Answer::json_text(items_to_json(*items));
  });

  dispatcher.add("item_put", Runs::call, [core](ArgReader& args) {
    const std::string kind = args.text("kind");
    const auto id = args.optional_text("id");
    const Json data = args.any("data");
    const bool deleted = args.optional_bool("deleted");
    if (args.failed()) return args.failure();
    auto stored = save_item(*core, kind, id, data, deleted);
    if (!stored) return Answer::fail(stored.error());
    return Answer::json_text(item_to_json(*stored));
  });
}

}  // namespace oskelt
