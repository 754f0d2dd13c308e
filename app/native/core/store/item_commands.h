#pragma once
// items_list, item_put and items_put, the page's way into the store.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "core.h"

namespace oskelt {

// One write the page asks for: no id makes a new one.
struct ItemWrite {
  std::string kind;
  std::optional<std::string> id;
  Json data;
  bool deleted = false;
};

// item_put's arguments, as each element of items_put's list holds them too.
ItemWrite read_write(ArgReader& args);

// The body of item_put: stamps this device, makes an id when none is given, stores the item
// dirty and wakes the sync loop. Takes settings, db and sync_trigger one after the other.
Result<Item> save_item(Core& core, const std::string& kind, const std::optional<std::string>& id,
                       const Json& data, bool deleted);

// The body of items_put: save_item for each write in order, in one transaction with one
// wake-up of the sync loop. A failure stores none of them and answers as save_item's would.
Result<std::vector<Item>> save_items(Core& core, std::vector<ItemWrite> writes);

void add_item_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
