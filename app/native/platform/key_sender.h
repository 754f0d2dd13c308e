#pragma once
// Synthetic key presses sent to the desktop in one burst, so that no other input comes between
// them. Callable from any thread.

#include <cstddef>
#include <span>

namespace oskelt {

enum class Key { super_left, h };

struct KeyEvent {
  Key key;
  bool down;
};

class KeySender {
 public:
  virtual ~KeySender() = default;
  // How many of the events the system accepted.
  virtual std::size_t send(std::span<const KeyEvent> events) = 0;
};

}  // namespace oskelt
