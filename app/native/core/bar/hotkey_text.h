#pragma once
// The hotkey text of the settings ("Alt+Space", "Ctrl+Shift+K", "F5") and its registration.
// apply_hotkey may run on any thread; the facility moves the registration to the event loop.
// Call it with no lock of Core held.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/global_shortcuts.h"
#include "util/result.h"

namespace oskelt {

// Modifiers Ctrl, Alt, Shift, Super (any case), then one key, joined by "+": Space, a letter, a
// digit, F1 to F24, or one of the physical key names the settings form writes ("Enter",
// "ArrowUp", "Numpad1", "Backquote", "IntlBackslash", ...). Fails with a French reason.
Result<Shortcut> parse_shortcut(std::string_view text);

// Every key name parse_shortcut accepts, in its canonical spelling.
std::vector<std::string> hotkey_key_names();

// Unregisters the current hotkey, then registers the text's one. Nothing on success, else
// "Raccourci « {text} » indisponible : {reason}" with no hotkey left registered.
std::optional<std::string> apply_hotkey(GlobalShortcuts& shortcuts, std::string_view text);

// "Raccourci « {text} » indisponible : {reason}", also for a refusal the facility learns later.
std::string hotkey_unavailable(std::string_view text, const std::string& reason);

}  // namespace oskelt
