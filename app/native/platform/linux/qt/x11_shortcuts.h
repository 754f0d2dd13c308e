#pragma once
// Global shortcuts on X11: passive key grabs on the root window (one per Lock/NumLock
// combination, so the hotkey works whatever those locks are) and a native event filter that
// hands the grabbed presses and releases to the handler on the GUI thread. Make it on the GUI
// thread once the QGuiApplication exists; with no X11 display every registration fails.
//
// A held key is one press: the keyboard's auto-repeat is not passed on. A press freezes the
// keyboard in the X server until the handler has run, and, when the handler says one of the
// program's windows is taking the focus, until that window has it (or a second at most), so
// keys typed right after the shortcut reach that window rather than the one before.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/global_shortcuts.h"

namespace oskelt {

class X11Shortcuts final : public QObject, public QAbstractNativeEventFilter, public GlobalShortcuts {
 public:
  // Answers, for a press, whether one of the program's windows is taking the focus.
  using Handler = std::function<bool(bool pressed)>;
  explicit X11Shortcuts(Handler handler);
  ~X11Shortcuts() override;

  void unregister_all() override;
  Result<bool> register_shortcut(const Shortcut& shortcut) override;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  struct Grab {
    std::uint8_t keycode;
    std::uint16_t modifiers;  // without Lock and NumLock
  };
  void ungrab_all_on_gui_thread();
  Result<bool> grab_on_gui_thread(const Shortcut& shortcut);
  void on_press();
  // Lets the keyboard go on: what was typed since the press is delivered.
  void thaw_keyboard();

  Handler handler_;
  std::vector<Grab> grabs_;  // GUI thread only, as the rest
  std::uint16_t num_lock_mask_ = 0;
  bool held_ = false;  // the grabbed key is down: further presses are its auto-repeat
  bool awaiting_focus_ = false;
  QTimer focus_limit_;
};

}  // namespace oskelt
