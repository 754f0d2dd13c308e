// Listens as a launcher does for the startup notification messages on $DISPLAY's root window:
// prints "ready" once it listens, then each message ("remove: ID=...") on a line of its own,
// until standard input closes.

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return found;
}

// Prints the messages until standard input closes (0) or the display goes (1).
int listen(xcb_connection_t* c, int screen_number) {
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, it.data->root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN"), more = atom(c, "_NET_STARTUP_INFO");
  std::printf("ready\n");
  std::fflush(stdout);

  std::map<xcb_window_t, std::string> pending;  // each sender's message so far
  pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format == 8 && (m->type == begin || m->type == more)) {
          std::string& text = pending[m->window];
          if (m->type == begin) text.clear();
          const char* data = reinterpret_cast<const char*>(m->data.data8);
          const std::size_t n = strnlen(data, 20);
          text.append(data, n);
          if (n < 20) {
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
            pending.erase(m->window);
          }
        }
      }
      std::free(event);
    }
    if (xcb_connection_has_error(c)) return 1;
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return 0;
    }
  }
}

}  // namespace

int main() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  int code = 1;
  if (xcb_connection_has_error(c)) std::fprintf(stderr, "startup-listener: no X display\n");
  else code = listen(c, screen_number);
  xcb_disconnect(c);  // a failed connection too: it is allocated all the same
  return code;
}
