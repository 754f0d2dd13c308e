#include "platform/linux/qt/x11_shortcuts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/qt/gui_thread.h"
#include "platform/linux/xkb_key_names.h"

// After Qt: Xlib's macros would clash with Qt's names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace oskelt {

namespace {

constexpr std::uint16_t MODIFIER_BITS = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// How long the keyboard waits at most for the window that the shortcut brings up.
constexpr int FOCUS_LIMIT_MS = 1000;

struct X11 {
  Display* display = nullptr;
  xcb_connection_t* connection = nullptr;
};

X11 x11() {
  auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!app) return {};
  return {app->display(), app->connection()};
}

// The keycode of the key at that place on this keyboard (an XKB key name, or one of its
// aliases), 0 when the keyboard has none: the key stays the same whatever the layout.
KeyCode keycode_at(Display* display, std::string_view place) {
  XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
  if (!keyboard) return 0;
  KeyCode found = 0;
  if (XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask, keyboard) == Success && keyboard->names) {
    const XkbNamesRec& names = *keyboard->names;
    const auto name_of = [](const char* name) { return std::string_view(name, strnlen(name, XkbKeyNameLength)); };
    std::string_view real = place;
    for (int i = 0; names.key_aliases && i < names.num_key_aliases; ++i)
      if (name_of(names.key_aliases[i].alias) == place) real = name_of(names.key_aliases[i].real);
    for (int code = keyboard->min_key_code; names.keys && code <= keyboard->max_key_code && !found; ++code)
      if (name_of(names.keys[code].name) == real) found = static_cast<KeyCode>(code);
  }
  XkbFreeKeyboard(keyboard, 0, True);
  return found;
}

std::uint16_t modifiers_of(const Shortcut& s) {
  return (s.shift ? XCB_MOD_MASK_SHIFT : 0) | (s.ctrl ? XCB_MOD_MASK_CONTROL : 0) | (s.alt ? XCB_MOD_MASK_1 : 0) |
         (s.super ? XCB_MOD_MASK_4 : 0);
}

// The modifier bit that NumLock sets on this keyboard (usually Mod2).
std::uint16_t find_num_lock_mask(Display* display) {
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  std::uint16_t mask = 0;
  for (int mod = 0; mod < 8 && num_lock; ++mod)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[mod * map->max_keypermod + k] == num_lock) mask = static_cast<std::uint16_t>(1u << mod);
  XFreeModifiermap(map);
  return mask;
}

}  // namespace

X11Shortcuts::X11Shortcuts(Handler handler) : handler_(std::move(handler)) {
  if (const X11 x = x11(); x.display) {
    num_lock_mask_ = find_num_lock_mask(x.display);
    // A held key then repeats as presses alone, without a release between them.
    XkbSetDetectableAutoRepeat(x.display, True, nullptr);
  }
  focus_limit_.setSingleShot(true);
  focus_limit_.setInterval(FOCUS_LIMIT_MS);
  connect(&focus_limit_, &QTimer::timeout, this, [this] { thaw_keyboard(); });
  if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Shortcuts::~X11Shortcuts() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11Shortcuts::unregister_all() {
  (void)on_gui_thread(this, [this]() -> Result<bool> {
    ungrab_all_on_gui_thread();
    return true;
  });
}

Result<bool> X11Shortcuts::register_shortcut(const Shortcut& shortcut) {
  return on_gui_thread(this, [&] { return grab_on_gui_thread(shortcut); });
}

void X11Shortcuts::ungrab_all_on_gui_thread() {
  const X11 x = x11();
  if (x.connection) {
    const xcb_window_t root = DefaultRootWindow(x.display);
    const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, num_lock_mask_,
                                   static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock_mask_)};
    for (const Grab& g : grabs_)
      for (std::uint16_t lock : locks) xcb_ungrab_key(x.connection, g.keycode, root, g.modifiers | lock);
    xcb_flush(x.connection);
  }
  grabs_.clear();
  held_ = false;
  thaw_keyboard();
}

Result<bool> X11Shortcuts::grab_on_gui_thread(const Shortcut& shortcut) {
  const X11 x = x11();
  if (!x.connection || !x.display) return Error{"pas d'affichage X11, raccourcis globaux impossibles"};
  const std::optional<XkbKey> key = xkb_key(shortcut.key);
  const KeyCode keycode = key ? keycode_at(x.display, key->place) : 0;
  if (!keycode) return Error{"touche « " + shortcut.key + " » absente du clavier"};

  const xcb_window_t root = DefaultRootWindow(x.display);
  const Grab grab{keycode, modifiers_of(shortcut)};
  grabs_.push_back(grab);  // so that a partial grab is undone below
  const std::uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, num_lock_mask_,
                                 static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock_mask_)};
  for (std::uint16_t lock : locks) {
    const auto cookie = xcb_grab_key_checked(x.connection, 0, root, grab.modifiers | lock, keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
    if (xcb_generic_error_t* error = xcb_request_check(x.connection, cookie)) {
      const int code = error->error_code;
      free(error);
      ungrab_all_on_gui_thread();
      if (code == XCB_ACCESS) return Error{"combinaison déjà prise par un autre programme"};
      return Error{"refusé par le serveur X11 (erreur " + std::to_string(code) + ")"};
    }
  }
  return true;
}

bool X11Shortcuts::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const std::uint8_t kind = event->response_type & 0x7f;
  if (kind == XCB_FOCUS_IN && awaiting_focus_) {
    // Focus changes made by grabs themselves, or about the pointer's window, are not the
    // window taking the keyboard.
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    const bool grab = focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB;
    if (!grab && focus->detail != XCB_NOTIFY_DETAIL_POINTER) thaw_keyboard();
    return false;
  }
  if (grabs_.empty() || (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)) return false;
  const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
  if (key->event != key->root) return false;  // our grabs report to the root window only
  const std::uint16_t modifiers = key->state & MODIFIER_BITS;
  for (const Grab& g : grabs_) {
    if (g.keycode != key->detail) continue;
    // Left to Qt as well, which takes the event's time stamp from it: the X server ignores
    // a focus request older than the last focus change, so the handler runs after that.
    if (kind == XCB_KEY_RELEASE) {
      // A release may come after the modifiers were let go: the key alone identifies it.
      held_ = false;
      QMetaObject::invokeMethod(this, [this] { handler_(false); }, Qt::QueuedConnection);
    } else if (g.modifiers == modifiers && !held_) {
      held_ = true;
      QMetaObject::invokeMethod(this, [this] { on_press(); }, Qt::QueuedConnection);
    } else {
      thaw_keyboard();  // an auto-repeat: never leave the keyboard frozen for one
    }
    return false;
  }
  return false;
}

void X11Shortcuts::on_press() {
  if (!handler_(true)) return thaw_keyboard();
  awaiting_focus_ = true;
  focus_limit_.start();
}

void X11Shortcuts::thaw_keyboard() {
  awaiting_focus_ = false;
  focus_limit_.stop();
  if (const X11 x = x11(); x.connection) {
    xcb_allow_events(x.connection, XCB_ALLOW_ASYNC_KEYBOARD, XCB_CURRENT_TIME);
    xcb_flush(x.connection);
  }
}

}  // namespace oskelt
