#pragma once
// The hotkey's key names as the X keyboard extension knows the keys: the name of the key's place
// on the keyboard (layout-free: "AD01" is the key right of Tab, "Q" on a US layout, "A" on a
// French one) and the name of the symbol a US layout gives it (the portal's trigger text).

#include <optional>
#include <string_view>

namespace oskelt {

struct XkbKey {
  std::string_view place;   // the XKB key name, four characters at most ("AD01", "RTRN", "KP1")
  std::string_view symbol;  // the keysym name on a US layout ("q", "Return", "KP_1")
};

// Nothing for a name the hotkey parser does not produce.
std::optional<XkbKey> xkb_key(std::string_view key_name);

}  // namespace oskelt
