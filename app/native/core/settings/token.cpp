#include "settings/token.h"

namespace oskelt {

std::string TokenKeeper::read_saved_token() {
  std::lock_guard lock(mutex_);
  known_ = store_.read();
  return known_.value_or("");
}

void TokenKeeper::save_token(const std::string& token) {
  std::lock_guard lock(mutex_);
  if (known_ == token) return;
  // The store's content is unknown (it did not answer the read): nothing is removed blindly.
  if (!known_ && token.empty()) return;
  if (store_.write(token)) known_ = token;
}

}  // namespace oskelt
