#pragma once
// Registers the dictation commands: dictation_start, dictation_cancel, dictation_stop (on the
// blocking pool), dictation_models and dictate.

#include <memory>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

void add_dictation_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
