#include "shell/compositor_watch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <string>

// After Qt: xcb's names must not meet Qt's.
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace oskelt {

namespace {

xcb_connection_t* x11_connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The number of the screen whose root holds the window.
int screen_of(xcb_connection_t* c, xcb_window_t window) {
  auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  if (!geometry) return 0;
  const xcb_window_t root = geometry->root;
  std::free(geometry);
  int n = 0;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++n)
    if (it.data->root == root) return n;
  return 0;
}

}  // namespace

CompositorWatch::CompositorWatch(std::uintptr_t window, std::function<void(bool)> changed)
    : changed_(std::move(changed)) {
  xcb_connection_t* c = x11_connection();
  if (!c) return;
  const auto* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (!xfixes || !xfixes->present) return;
  const auto win = static_cast<xcb_window_t>(window);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen_of(c, win));
  auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return;
  selection_ = atom->atom;
  std::free(atom);
  notify_event_ = static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
  xcb_xfixes_select_selection_input(c, win, selection_,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  xcb_flush(c);
  composited_ = owner_present();
  QCoreApplication::instance()->installNativeEventFilter(this);
}

CompositorWatch::~CompositorWatch() {
  if (selection_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CompositorWatch::owner_present() const {
  xcb_connection_t* c = x11_connection();
  auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr);
  const bool present = reply && reply->owner != XCB_NONE;
  std::free(reply);
  return present;
}

bool CompositorWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != notify_event_) return false;
  if (reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event)->selection != selection_) return false;
  // Asked again rather than read from the event: a later change may already be on its way.
  const bool now = owner_present();
  if (now != composited_) {
    composited_ = now;
    changed_(now);
  }
  return false;  // Qt follows the same selection for its own needs
}

}  // namespace oskelt
