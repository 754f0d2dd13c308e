#pragma once
// items_list, item_put and items_put, the page's way into the store.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

// One write the page asks for: no id makes a new one; `base`, the updated_at of the version the
// page edited, makes the store refuse the write when another came in between.
struct ItemWrite {
  std::string kind;
  std::optional<std::string> id;
  Json data;
  bool deleted = false;
  std::optional<std::int64_t> base;
};

// item_put's arguments, as each element of items_put's list holds them too.
ItemWrite read_write(ArgReader& args);
// items_put's list of writes, in order.
std::vector<ItemWrite> read_writes(ArgReader& args);
// items_list's argument: the kind of the items listed.
std::string read_kind(ArgReader& args);

// The body of item_put: stamps this device, makes an id when none is given, stores the item
// dirty and wakes the sync loop; a write whose base no longer holds stores nothing and answers
// the conflict. Takes settings, db and sync_trigger one after the other.
Result<Written> save_write(Core& core, ItemWrite write);
// save_write without a base.
Result<Item> save_item(Core& core, const std::string& kind, const std::optional<std::string>& id,
                       const Json& data, bool deleted);

// The body of items_put: save_write for each write in order, in one transaction with one
// wake-up of the sync loop, all or none. A failure answers as save_write's would.
Result<BatchWritten> save_items(Core& core, std::vector<ItemWrite> writes);

// How a conflict reads for the page: item_put's {"conflict": the stored item or null}, and
// items_put's {"conflicts": [{"index": the write's place, "item": the stored item or null}...]}.
std::string conflict_to_json(const Conflict& conflict);
std::string conflicts_to_json(const std::vector<Conflict>& conflicts);

void add_item_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
