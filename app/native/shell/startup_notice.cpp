#include "shell/startup_notice.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// After Qt: xcb's names must not meet Qt's.
#include <xcb/xcb.h>

namespace oskelt {

namespace {

constexpr std::size_t CHUNK = 20;  // the bytes a format-8 client message carries

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return found;
}

// A value of the protocol's key=value list: quoted when it holds a blank, a quote or a backslash.
std::string protocol_value(const std::string& value) {
  if (value.find_first_of(" \"\\") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string take_startup_id() {
  const char* id = std::getenv("DESKTOP_STARTUP_ID");
  std::string taken = id ? id : "";
  unsetenv("DESKTOP_STARTUP_ID");
  return taken;
}

void complete_startup(const std::string& id, unsigned long window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (id.empty() || !x11) return;
  xcb_connection_t* c = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::string message = "remove: ID=" + protocol_value(id);
  const std::size_t size = message.size() + 1;  // the closing NUL is part of the message
  const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN"), more = atom(c, "_NET_STARTUP_INFO");
  for (std::size_t at = 0; at < size; at += CHUNK) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = static_cast<xcb_window_t>(window);
    event.type = at == 0 ? begin : more;
    std::memcpy(event.data.data8, message.c_str() + at, std::min(CHUNK, size - at));
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
  }
  xcb_flush(c);
}

}  // namespace oskelt
