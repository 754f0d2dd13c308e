#pragma once
// The token in the Secret Service (or KWallet) through QtKeychain. Each call waits for its job
// in a local event loop, at most a few seconds, so a QCoreApplication must exist.

#include "platform/credential_store.h"

namespace oskelt {

class KeychainStore final : public CredentialStore {
 public:
  std::optional<std::string> read() override;
  bool write(const std::string& secret) override;
};

}  // namespace oskelt
