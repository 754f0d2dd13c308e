#pragma once
// Keeps the access token in the credential store. When the store does not answer, the token
// stays in memory (in Settings) and the next write tries again. A token that could not be read
// is never removed on its behalf: an empty token only clears the store once the store has
// answered, so an unavailable keyring at start cannot cost the user their token.

#include <mutex>
#include <optional>
#include <string>

#include "platform/credential_store.h"

namespace oskelt {

class TokenKeeper {
 public:
  explicit TokenKeeper(CredentialStore& store) : store_(store) {}

  // The stored token, "" when there is none or the store did not answer.
  std::string read_saved_token();
  // Stores the token ("" removes it); skipped when the store already holds this value.
  void save_token(const std::string& token);

 private:
  CredentialStore& store_;
  std::mutex mutex_;
  std::optional<std::string> known_;  // what the store holds, when it has told us
};

}  // namespace oskelt
