#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus. Each show()
// is one blocking D-Bus call of at most a few seconds, made from the calling thread (the
// connection is thread-safe); a QCoreApplication must exist.

#include "platform/notifier.h"

namespace oskelt {

class DbusNotifier final : public Notifier {
 public:
  Result<bool> show(const std::string& title, const std::string& body) override;
};

}  // namespace oskelt
