#pragma once
// items_list and item_put, the page's way into the store.

#include <memory>
#include <optional>
#include <string>

#include "commands/dispatcher.h"
#include "core.h"

namespace oskelt {

// The body of item_put: stamps this device, makes an id when none is given, stores the item
// dirty and wakes the sync loop. Takes settings, db and sync_trigger one after the other.
Result<Item> save_item(Core& core, const std::string& kind, const std::optional<std::string>& id,
                       const Json& data, bool deleted);

void add_item_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
