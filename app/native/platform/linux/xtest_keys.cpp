#include "platform/linux/xtest_keys.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace oskelt {

namespace {

constexpr xcb_keysym_t SUPER_L = 0xffeb;
constexpr xcb_keysym_t LOWER_H = 0x0068;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_keysym_t keysym_of(Key key) { return key == Key::super_left ? SUPER_L : LOWER_H; }

// The first keycode whose mapping holds the keysym; 0 when none does.
xcb_keycode_t keycode_of(xcb_connection_t* connection, xcb_keysym_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  Reply<xcb_get_keyboard_mapping_reply_t> map(
      xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr),
      std::free);
  if (!map) return 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int per = map->keysyms_per_keycode;
  for (int k = 0; k < count; ++k)
    for (int i = 0; i < per; ++i)
      if (syms[k * per + i] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
  return 0;
}

}  // namespace

std::size_t XTestKeys::send(std::span<const KeyEvent> events) {
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display_.empty() ? nullptr : display_.c_str(), nullptr), xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) return 0;
  xcb_connection_t* c = connection.get();
  const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
  if (!xtest || !xtest->present) return 0;

  std::vector<xcb_keycode_t> codes;
  for (const KeyEvent& event : events) codes.push_back(keycode_of(c, keysym_of(event.key)));

  std::vector<xcb_void_cookie_t> sent;
  xcb_grab_server(c);
  for (std::size_t i = 0; i < events.size() && codes[i] != 0; ++i)
    sent.push_back(xcb_test_fake_input_checked(c, events[i].down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[i],
                                               XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0));
  xcb_ungrab_server(c);
  std::size_t accepted = 0;
  for (const auto& cookie : sent) {
    Reply<xcb_generic_error_t> error(xcb_request_check(c, cookie), std::free);
    if (!error) ++accepted;
  }
  return accepted;
}

}  // namespace oskelt
