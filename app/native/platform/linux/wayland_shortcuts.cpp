#include "platform/linux/wayland_shortcuts.h"

#include <string_view>

namespace oskelt {

bool is_wayland_session(const char* session_type, const char* wayland_display) {
  return (session_type && std::string_view(session_type) == "wayland") || (wayland_display && *wayland_display);
}

WaylandShortcuts::WaylandShortcuts(std::unique_ptr<GlobalShortcuts> x11, std::unique_ptr<GlobalShortcuts> portal)
    : x11_(std::move(x11)), portal_(std::move(portal)) {}

void WaylandShortcuts::unregister_all() {
  x11_->unregister_all();
  portal_->unregister_all();
}

Result<bool> WaylandShortcuts::register_shortcut(const Shortcut& shortcut) {
  (void)x11_->register_shortcut(shortcut);  // there may be no X11 server at all
  return portal_->register_shortcut(shortcut);
}

}  // namespace oskelt
