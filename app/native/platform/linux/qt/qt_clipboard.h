#pragma once
// The clipboard's text through QClipboard. QClipboard belongs to the GUI thread: a call from
// any other thread is handed to it and waits for its end, so that thread must not be blocked
// by the caller. Needs a QGuiApplication; without one every call fails.

#include "platform/clipboard.h"

namespace oskelt {

class QtClipboard final : public Clipboard {
 public:
  Result<bool> write_text(const std::string& text) override;
  Result<std::string> read_text() override;
};

}  // namespace oskelt
