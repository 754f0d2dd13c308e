#pragma once
// Synthetic key presses on X11 through the XTest extension, on a connection of its own. The
// burst is sent with the server grabbed, so no other client's input comes between its events;
// each event is a checked request, so the count is what the server accepted.

#include <string>

#include "platform/key_sender.h"

namespace oskelt {

class XTestKeys final : public KeySender {
 public:
  // `display`: an X display name; empty: $DISPLAY. No display or no XTest: nothing is accepted.
  explicit XTestKeys(std::string display = {}) : display_(std::move(display)) {}
  std::size_t send(std::span<const KeyEvent> events) override;

 private:
  std::string display_;
};

}  // namespace oskelt
