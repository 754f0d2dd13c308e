#pragma once
// export_note, copy_text and read_clipboard: ordinary commands on the event-loop thread,
// reaching the Documents folder and the clipboard through Core::fx. They take no lock of Core.

#include <memory>

#include "commands/dispatcher.h"

namespace oskelt {

struct Core;

void add_export_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
