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

Result<ItemPut> to_put(Core& core, ItemWrite&& write) {
  auto item_id = id_or_new(core, write.id);
  if (!item_id) return Error{item_id.error()};
  return ItemPut{std::move(write.kind), std::move(*item_id), std::move(write.data), write.deleted, write.base};
}

std::string stored_to_json(const std::optional<Item>& stored) { return stored ? item_to_json(*stored) : "null"; }

}  // namespace

ItemWrite read_write(ArgReader& args) {
  ItemWrite write;
  write.kind = args.text("kind");
  write.id = args.optional_text("id");
  write.data = args.any("data");
  write.deleted = args.optional_bool("deleted");
  write.base = args.optional_i64("base");
  return write;
}

std::vector<ItemWrite> read_writes(ArgReader& args) {
  std::vector<ItemWrite> writes;
  args.each("items", [&](ArgReader& element) { writes.push_back(read_write(element)); });
  return writes;
}

std::string read_kind(ArgReader& args) { return args.text("kind"); }

Result<Written> save_write(Core& core, ItemWrite write) {
  const std::string device = core.settings.lock()->device_name;
  auto put = to_put(core, std::move(write));
  if (!put) return Error{put.error()};
  Result<Written> written = [&] {
    auto db = core.db.lock();
    return put_item_from(*db, *core.fx.clock, *put, device);
  }();
  if (!written) return Error{SAVE_FAILED + written.error()};
  if (std::holds_alternative<Item>(*written)) wake_sync(core);
  return written;
}

Result<Item> save_item(Core& core, const std::string& kind, const std::optional<std::string>& id,
                       const Json& data, bool deleted) {
  auto written = save_write(core, ItemWrite{kind, id, data, deleted, std::nullopt});
  if (!written) return Error{written.error()};
  return std::get<Item>(std::move(*written));  // no base: never a conflict
}

Result<BatchWritten> save_items(Core& core, std::vector<ItemWrite> writes) {
  const std::string device = core.settings.lock()->device_name;
  std::vector<ItemPut> puts;
  puts.reserve(writes.size());
  for (ItemWrite& write : writes) {
    auto put = to_put(core, std::move(write));
    if (!put) return Error{put.error()};
    puts.push_back(std::move(*put));
  }
  Result<BatchWritten> written = [&] {
    auto db = core.db.lock();
    return put_items(*db, *core.fx.clock, puts, device);
  }();
  if (!written) return Error{SAVE_FAILED + written.error()};
  if (std::holds_alternative<std::vector<Item>>(*written)) wake_sync(core);
  return written;
}

std::string conflict_to_json(const Conflict& conflict) {
  return "{\"conflict\":" + stored_to_json(conflict.stored) + "}";
}

std::string conflicts_to_json(const std::vector<Conflict>& conflicts) {
  std::string out = "{\"conflicts\":[";
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    if (i) out += ',';
    out += "{\"index\":" + std::to_string(conflicts[i].index) + ",\"item\":" + stored_to_json(conflicts[i].stored) + "}";
  }
  return out + "]}";
}

void add_item_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core) {
  dispatcher.add("items_list", Runs::call, [core](ArgReader& args) {
    const std::string kind = read_kind(args);
    if (args.failed()) return args.failure();
    auto items = [&] {
      auto db = core->db.lock();
      return list_items(*db, kind);
    }();
    if (!items) return Answer::fail(STORE_UNREADABLE + items.error());
    return Answer::json_text(items_to_json(*items));
  });

  dispatcher.add("item_put", Runs::call, [core](ArgReader& args) {
    ItemWrite write = read_write(args);
    if (args.failed()) return args.failure();
    auto written = save_write(*core, std::move(write));
    if (!written) return Answer::fail(written.error());
    if (const auto* conflict = std::get_if<Conflict>(&*written)) return Answer::json_text(conflict_to_json(*conflict));
    return Answer::json_text(item_to_json(std::get<Item>(*written)));
  });

  dispatcher.add("items_put", Runs::call, [core](ArgReader& args) {
    std::vector<ItemWrite> writes = read_writes(args);
    if (args.failed()) return args.failure();
    auto written = save_items(*core, std::move(writes));
    if (!written) return Answer::fail(written.error());
    if (const auto* conflicts = std::get_if<std::vector<Conflict>>(&*written))
      return Answer::json_text(conflicts_to_json(*conflicts));
    return Answer::json_text(items_to_json(std::get<std::vector<Item>>(*written)));
  });
}

}  // namespace oskelt
