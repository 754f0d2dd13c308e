#include "state/token.h"

namespace oskelt {

std::string TokenKeeper::read_saved_token() {
  auto read = store_.read();
  std::lock_guard lock(mutex_);
  known_ = read ? std::optional<std::string>(*read) : std::nullopt;
  return known_.value_or("");
}

Result<bool> TokenKeeper::save_token(const std::string& token) {
  {
    std::lock_guard lock(mutex_);
    // The store's content is unknown (it did not answer the read): nothing is removed blindly.
    if (known_ == token || (!known_ && token.empty())) {
      notice_.reset();
      return true;
    }
  }
  auto written = store_.write(token);
  std::lock_guard lock(mutex_);
  if (written) {
    known_ = token;
    notice_.reset();
    return true;
  }
  notice_ = std::string(TOKEN_KEPT_IN_MEMORY) + " (" + written.error() + ")";
  return Error{*notice_};
}

std::optional<std::string> TokenKeeper::unsaved_notice() const {
  std::lock_guard lock(mutex_);
  return notice_;
}

}  // namespace oskelt
