// Stands in for a compositing manager: owns the _NET_WM_CM_S<screen> selection of $DISPLAY's
// default screen, prints "ready" once it does, and holds it until standard input closes. It
// composites nothing; it only makes programs believe a compositor runs.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main() {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "compositor-standin: no X display\n");
    return 1;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  const xcb_window_t owner = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen_number);
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return 1;
  xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
  auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
  if (!reply || reply->owner != owner) {
    std::fprintf(stderr, "compositor-standin: %s is held by another client\n", name.c_str());
    return 1;
  }
  std::free(reply);
  std::free(atom);
  std::printf("ready\n");
  std::fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  xcb_disconnect(c);  // the server drops the selection with the connection
  return 0;
}
