#pragma once
// phone_status, phone_pair, phone_mirror and phone_forget. Pairing and mirroring run on the
// blocking pool; the other two inside the call.

#include <memory>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

void add_phone_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
