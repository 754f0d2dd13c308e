#pragma once
// The hotkey text of the settings ("Alt+Space", "Ctrl+Shift+K", "F5") and its registration.
// apply_hotkey may run on any thread; the facility moves the registration to the event loop.
// Call it with no lock of Core held.

#include <optional>
#include <string>
#include <string_view>

#include "platform/hotkey.h"
#include "util/result.h"

namespace oskelt {

// Modifiers Ctrl, Alt, Shift, Super (any case), then one key: Space, a letter, a digit or F1
// to F24, joined by "+". Fails with a French reason.
Result<Shortcut> parse_shortcut(std::string_view text);

// Unregisters the current hotkey, then registers the text's one. Nothing on success, else
// "Raccourci « {text} » indisponible : {reason}" with no hotkey left registered.
std::optional<std::string> apply_hotkey(GlobalShortcuts& shortcuts, std::string_view text);

}  // namespace oskelt
