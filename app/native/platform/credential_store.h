#pragma once
// The user's protected credential store, holding one secret: the sync access token.
// Calls may block for a bounded time (a D-Bus round trip); never call with a lock of Core held.

#include <string>

#include "util/result.h"

namespace oskelt {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored secret, "" when there is none; the store's reason when it did not answer.
  virtual Result<std::string> read() = 0;
  // Stores the secret; an empty text removes it. The store's reason when it did not answer.
  virtual Result<bool> write(const std::string& secret) = 0;
};

}  // namespace oskelt
