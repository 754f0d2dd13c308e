#pragma once
// sync_now, sync_status and test_server, run by the dispatcher on the event-loop thread.
// test_server blocks its call for the exchange (at most PING_TIMEOUT_SECS) and touches neither
// the settings, the store, the cursor nor the sync status.

#include <chrono>
#include <memory>
#include <string>

#include "commands/dispatcher.h"
#include "util/result.h"

namespace oskelt {

struct Core;

inline constexpr int PING_TIMEOUT_SECS = 6;

// "Connexion réussie", or one of the French failure texts.
Result<std::string> test_server_connection(const std::string& mode, const std::string& url, const std::string& token,
                                           std::chrono::milliseconds limit = std::chrono::seconds(PING_TIMEOUT_SECS));

// test_server's arguments: the form's server mode, address and token, not yet saved.
struct ServerTest {
  std::string mode;
  std::string url;
  std::string token;
};
ServerTest read_server_test(ArgReader& args);

void add_sync_commands(Dispatcher& dispatcher, std::shared_ptr<Core> core);

}  // namespace oskelt
