#pragma once
// phone_status, phone_pair, phone_mirror and phone_forget. Pairing and mirroring run on the
// blocking pool; the other two inside the call.

#include <memory>
#include <string>

#include "commands/dispatcher.h"
#include "state/core.h"

namespace oskelt {

// phone_pair's arguments: the pairing address and code shown on the phone, as typed.
struct PairRequest {
  std::string addr;
  std::string code;
};
PairRequest read_pair_request(ArgReader& args);

void add_phone_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
