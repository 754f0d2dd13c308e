#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus. Each show()
// asks the server's capabilities (it may be replaced while the program runs), then notifies:
// two blocking D-Bus calls of at most a few seconds each, made from the calling thread (the
// connection is thread-safe); a QCoreApplication must exist.

#include "platform/notifier.h"

namespace oskelt {

class DbusNotifier final : public Notifier {
 public:
  Result<bool> show(const std::string& title, const std::string& body) override;
};

}  // namespace oskelt
