#pragma once
// Opening through GIO's default handlers (mimeapps.list), revealing through the file manager's
// org.freedesktop.FileManager1.ShowItems on the session bus, or, when none answers, by opening
// the item's parent folder. Paths are bytes; revealing one that does not exist fails with the
// system's text.

#include "platform/opener.h"

namespace oskelt {

class GioOpener final : public Opener {
 public:
  Result<bool> open(const std::string& target) override;
  Result<bool> reveal(const std::string& path) override;
};

}  // namespace oskelt
