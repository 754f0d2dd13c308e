#pragma once
// Registers every command the core owns. The shell adds the ones that need its window.

#include <memory>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

void add_core_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
