#pragma once
// Global shortcuts in a Wayland session: the X11 grab still sees the keys typed into X11 windows
// (through XWayland, when there is one), the desktop portal sees the rest. A registration
// answers the portal's outcome; the X11 grab stays whatever that outcome, since it is all such a
// desktop may offer.

#include <memory>
#include <string>

#include "platform/global_shortcuts.h"

namespace oskelt {

// XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY is set.
bool is_wayland_session(const char* session_type, const char* wayland_display);

class WaylandShortcuts final : public GlobalShortcuts {
 public:
  WaylandShortcuts(std::unique_ptr<GlobalShortcuts> x11, std::unique_ptr<GlobalShortcuts> portal);
  void unregister_all() override;
  Result<bool> register_shortcut(const Shortcut& shortcut) override;

 private:
  std::unique_ptr<GlobalShortcuts> x11_;
  std::unique_ptr<GlobalShortcuts> portal_;
};

}  // namespace oskelt
