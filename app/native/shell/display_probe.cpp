#include "shell/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>

// After Qt: xcb's names must not meet Qt's.
#include <xcb/xcb.h>

namespace oskelt {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool x11_answers() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = c && !xcb_connection_has_error(c);
  if (c) xcb_disconnect(c);
  return ok;
}

// The compositor's socket: the name as a path when absolute, else in XDG_RUNTIME_DIR.
bool wayland_answers(const std::string& name) {
  const std::string path = name.front() == '/' ? name : env("XDG_RUNTIME_DIR") + "/" + name;
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

bool wayland_plugin() {
  const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !platforms.entryList({"libqwayland-*.so"}, QDir::Files).isEmpty();
}

}  // namespace

DisplayProbe probe_displays() {
  DisplayProbe probe;
  probe.user_platform = env("QT_QPA_PLATFORM");
  if (!probe.user_platform.empty()) return probe;  // the user's choice: nothing to ask
  probe.x11_name = env("DISPLAY");
  probe.x11_answers = !probe.x11_name.empty() && x11_answers();
  probe.wayland_name = env("WAYLAND_DISPLAY");
  probe.wayland_answers = !probe.wayland_name.empty() && wayland_answers(probe.wayland_name);
  probe.wayland_plugin = wayland_plugin();
  return probe;
}

}  // namespace oskelt
