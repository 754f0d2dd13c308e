#pragma once
// dictate: opens the desktop's own voice typing by pressing its shortcut, Super+H, on the
// user's behalf. The text then goes wherever the keyboard focus is; nothing comes back.

#include <array>

#include "platform/key_sender.h"
#include "util/result.h"

namespace oskelt {

inline constexpr std::array<KeyEvent, 4> VOICE_TYPING_KEYS{{
    {Key::super_left, true},
    {Key::h, true},
    {Key::h, false},
    {Key::super_left, false},
}};

// Fails unless all four key events were accepted (none when there is no sender).
Result<bool> dictate(KeySender* keys);

}  // namespace oskelt
