#pragma once
// Keeps the access token in the credential store. When the store does not answer, the token
// stays in memory (in Settings), the keeper holds the notice that says so, and the next write
// tries again. A token that could not be read is never removed on its behalf: an empty token
// only clears the store once the store has answered, so an unavailable keyring at start cannot
// cost the user their token. No lock is held while the store is called: a store that waits in
// a local event loop may see the same thread call again.

#include <mutex>
#include <optional>
#include <string>

#include "platform/credential_store.h"
#include "util/result.h"

namespace oskelt {

// The start of the notice; the store's reason follows in parentheses.
inline constexpr const char* TOKEN_KEPT_IN_MEMORY =
    "Jeton gardé pour cette session seulement : le trousseau du système ne répond pas";

class TokenKeeper {
 public:
  explicit TokenKeeper(CredentialStore& store) : store_(store) {}

  // The stored token, "" when there is none or the store did not answer.
  std::string read_saved_token();
  // Stores the token ("" removes it); skipped when the store already holds this value. Fails
  // with the notice when the token stays in memory only.
  Result<bool> save_token(const std::string& token);
  // The notice while the last token to save is held in memory only.
  std::optional<std::string> unsaved_notice() const;

 private:
  CredentialStore& store_;
  mutable std::mutex mutex_;
  std::optional<std::string> known_;  // what the store holds, when it has told us
  std::optional<std::string> notice_;
};

}  // namespace oskelt
