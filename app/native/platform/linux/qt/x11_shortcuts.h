#pragma once
// Global shortcuts on X11: passive key grabs on the root window (one per Lock/NumLock
// combination, so the hotkey works whatever those locks are) and a native event filter that
// hands the grabbed presses and releases to the handler on the GUI thread. Make it on the GUI
// thread once the QGuiApplication exists; with no X11 display every registration fails.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/hotkey.h"

namespace oskelt {

class X11Shortcuts final : public QObject, public QAbstractNativeEventFilter, public GlobalShortcuts {
 public:
  using Handler = std::function<void(bool pressed)>;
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

  Handler handler_;
  std::vector<Grab> grabs_;  // GUI thread only
  std::uint16_t num_lock_mask_ = 0;
};

}  // namespace oskelt
