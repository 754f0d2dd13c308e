#pragma once
// The user's protected credential store, holding one secret: the sync access token.
// Calls may block briefly (a D-Bus round trip); never call with a lock of Core held.

#include <optional>
#include <string>

namespace oskelt {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored secret, "" when there is none, nothing when the store did not answer.
  virtual std::optional<std::string> read() = 0;
  // Stores the secret; an empty text removes it. False when the store did not answer.
  virtual bool write(const std::string& secret) = 0;
};

}  // namespace oskelt
