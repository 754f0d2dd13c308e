#pragma once
// Desktop notifications: one title and one plain-text body, shown under the program's own icon
// (no sound or action). Callable from any thread; may block briefly (a D-Bus round trip), so never call
// with a lock of Core held.

#include <string>

#include "util/result.h"

namespace oskelt {

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Fails with the notification service's error text when it could not be shown.
  virtual Result<bool> show(const std::string& title, const std::string& body) = 0;
};

}  // namespace oskelt
