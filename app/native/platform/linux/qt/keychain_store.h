#pragma once
// The token in the Secret Service (or KWallet) through QtKeychain. Callable from any thread:
// the jobs always run on the application's thread, and each call waits for its job at most
// KEYCHAIN_WAIT_MS (in a local event loop on the application's thread, on a condition
// elsewhere). A job outlives a call that gave up on it, since the store may still answer it;
// while one has not answered, further calls fail at once rather than wait again.

#include <memory>

#include "platform/credential_store.h"

namespace oskelt {

inline constexpr int KEYCHAIN_WAIT_MS = 5000;

class KeychainStore final : public CredentialStore {
 public:
  KeychainStore();

  Result<std::string> read() override;
  Result<bool> write(const std::string& secret) override;

  struct Shared;  // what the jobs still running share with the store

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace oskelt
