#pragma once
// The global-shortcut facility. Every shortcut this program registers goes to the one handler
// given when the facility is made. Registrations belong to the event-loop thread: called from
// another thread, register_shortcut hands the work over and waits for its outcome.

#include <initializer_list>
#include <string>
#include <utility>

#include "util/result.h"

namespace oskelt {

struct Shortcut {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  // "Space", "A" to "Z", "0" to "9", "F1" to "F24" or a physical key name ("Enter", "Numpad1",
  // "Quote", ...). Letters, digits and punctuation name the key at that place on a US keyboard,
  // whatever the layout: "Q" is the key marked A on a French one.
  std::string key;

  bool operator==(const Shortcut&) const = default;
};

// The shortcut written back as the settings write it ("Ctrl+Alt+K").
inline std::string shortcut_text(const Shortcut& shortcut) {
  std::string text;
  for (auto [on, name] : {std::pair{shortcut.ctrl, "Ctrl+"}, {shortcut.alt, "Alt+"}, {shortcut.shift, "Shift+"},
                          {shortcut.super, "Super+"}})
    if (on) text += name;
  return text + shortcut.key;
}

class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;
  // Removes every registration of this program; never fails.
  virtual void unregister_all() = 0;
  // Fails with the facility's reason (no display, a combination another client holds, ...);
  // nothing stays registered after a failure.
  virtual Result<bool> register_shortcut(const Shortcut& shortcut) = 0;
};

}  // namespace oskelt
