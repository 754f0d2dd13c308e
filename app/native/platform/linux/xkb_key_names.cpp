#include "platform/linux/xkb_key_names.h"

#include <iterator>

namespace oskelt {

namespace {

struct Row {
  std::string_view name;
  XkbKey key;
};

// The keys that are not letters, digits or function keys.
constexpr Row NAMED[] = {
    {"Space", {"SPCE", "space"}},
    {"Enter", {"RTRN", "Return"}},
    {"Tab", {"TAB", "Tab"}},
    {"Backspace", {"BKSP", "BackSpace"}},
    {"Escape", {"ESC", "Escape"}},
    {"Insert", {"INS", "Insert"}},
    {"Delete", {"DELE", "Delete"}},
    {"Home", {"HOME", "Home"}},
    {"End", {"END", "End"}},
    {"PageUp", {"PGUP", "Prior"}},
    {"PageDown", {"PGDN", "Next"}},
    {"ArrowUp", {"UP", "Up"}},
    {"ArrowDown", {"DOWN", "Down"}},
    {"ArrowLeft", {"LEFT", "Left"}},
    {"ArrowRight", {"RGHT", "Right"}},
    {"PrintScreen", {"PRSC", "Print"}},
    {"ScrollLock", {"SCLK", "Scroll_Lock"}},
    {"Pause", {"PAUS", "Pause"}},
    {"ContextMenu", {"COMP", "Menu"}},
    {"Backquote", {"TLDE", "grave"}},
    {"Minus", {"AE11", "minus"}},
    {"Equal", {"AE12", "equal"}},
    {"BracketLeft", {"AD11", "bracketleft"}},
    {"BracketRight", {"AD12", "bracketright"}},
    {"Backslash", {"BKSL", "backslash"}},
    {"Semicolon", {"AC10", "semicolon"}},
    {"Quote", {"AC11", "apostrophe"}},
    {"Comma", {"AB08", "comma"}},
    {"Period", {"AB09", "period"}},
    {"Slash", {"AB10", "slash"}},
    {"IntlBackslash", {"LSGT", "less"}},
    {"IntlRo", {"AB11", "backslash"}},
    {"IntlYen", {"AE13", "yen"}},
    {"Numpad0", {"KP0", "KP_0"}},
    {"Numpad1", {"KP1", "KP_1"}},
    {"Numpad2", {"KP2", "KP_2"}},
    {"Numpad3", {"KP3", "KP_3"}},
    {"Numpad4", {"KP4", "KP_4"}},
    {"Numpad5", {"KP5", "KP_5"}},
    {"Numpad6", {"KP6", "KP_6"}},
    {"Numpad7", {"KP7", "KP_7"}},
    {"Numpad8", {"KP8", "KP_8"}},
    {"Numpad9", {"KP9", "KP_9"}},
    {"NumpadAdd", {"KPAD", "KP_Add"}},
    {"NumpadSubtract", {"KPSU", "KP_Subtract"}},
    {"NumpadMultiply", {"KPMU", "KP_Multiply"}},
    {"NumpadDivide", {"KPDV", "KP_Divide"}},
    {"NumpadDecimal", {"KPDL", "KP_Decimal"}},
    {"NumpadEnter", {"KPEN", "KP_Enter"}},
    {"NumpadEqual", {"KPEQ", "KP_Equal"}},
    // The lock, language, media, browser and editing keys, under the evdev keyboard's names.
    {"NumpadComma", {"I129", "KP_Decimal"}},
    {"NumpadParenLeft", {"I187", "parenleft"}},
    {"NumpadParenRight", {"I188", "parenright"}},
    {"NumLock", {"NMLK", "Num_Lock"}},
    {"CapsLock", {"CAPS", "Caps_Lock"}},
    {"Lang1", {"HNGL", "Hangul"}},
    {"Lang2", {"HJCV", "Hangul_Hanja"}},
    {"Lang3", {"KATA", "Katakana"}},
    {"Lang4", {"HIRA", "Hiragana"}},
    {"Convert", {"HENK", "Henkan_Mode"}},
    {"NonConvert", {"MUHE", "Muhenkan"}},
    {"KanaMode", {"HKTG", "Hiragana_Katakana"}},
    {"AudioVolumeMute", {"MUTE", "XF86AudioMute"}},
    {"AudioVolumeDown", {"VOL-", "XF86AudioLowerVolume"}},
    {"AudioVolumeUp", {"VOL+", "XF86AudioRaiseVolume"}},
    {"MediaPlayPause", {"I172", "XF86AudioPlay"}},
    {"MediaStop", {"I174", "XF86AudioStop"}},
    {"MediaTrackNext", {"I171", "XF86AudioNext"}},
    {"MediaTrackPrevious", {"I173", "XF86AudioPrev"}},
    {"MediaRecord", {"I175", "XF86AudioRecord"}},
    {"MediaRewind", {"I176", "XF86AudioRewind"}},
    {"MediaFastForward", {"I216", "XF86AudioForward"}},
    {"MediaSelect", {"I179", "XF86Tools"}},
    {"Eject", {"I169", "XF86Eject"}},
    {"LaunchMail", {"I163", "XF86Mail"}},
    {"LaunchApp1", {"I152", "XF86Explorer"}},
    {"LaunchApp2", {"I148", "XF86Calculator"}},
    {"BrowserSearch", {"I225", "XF86Search"}},
    {"BrowserHome", {"I180", "XF86HomePage"}},
    {"BrowserBack", {"I166", "XF86Back"}},
    {"BrowserForward", {"I167", "XF86Forward"}},
    {"BrowserStop", {"STOP", "Cancel"}},
    {"BrowserRefresh", {"I181", "XF86Reload"}},
    {"BrowserFavorites", {"I164", "XF86Favorites"}},
    {"Power", {"POWR", "XF86PowerOff"}},
    {"Sleep", {"I150", "XF86Sleep"}},
    {"WakeUp", {"I151", "XF86WakeUp"}},
    {"Help", {"HELP", "Help"}},
    {"Undo", {"UNDO", "Undo"}},
    {"Again", {"AGAI", "Redo"}},
    {"Cut", {"CUT", "XF86Cut"}},
    {"Copy", {"COPY", "XF86Copy"}},
    {"Paste", {"PAST", "XF86Paste"}},
    {"Find", {"FIND", "Find"}},
    {"Open", {"OPEN", "XF86Open"}},
    {"Props", {"PROP", "SunProps"}},
};

// Letters, digits and function keys by their place: a US keyboard's A is at AC01, and so on.
constexpr std::string_view LETTER_PLACES[] = {
    "AC01", "AB05", "AB03", "AC03", "AD03", "AC04", "AC05", "AC06", "AD08", "AC07", "AC08", "AC09", "AB07",
    "AB06", "AD09", "AD10", "AD01", "AD04", "AC02", "AD05", "AD07", "AB04", "AD02", "AB02", "AD06", "AB01",
};
constexpr std::string_view DIGIT_PLACES[] = {"AE10", "AE01", "AE02", "AE03", "AE04",
                                             "AE05", "AE06", "AE07", "AE08", "AE09"};
constexpr std::string_view FUNCTION_PLACES[] = {"FK01", "FK02", "FK03", "FK04", "FK05", "FK06", "FK07", "FK08",
                                                "FK09", "FK10", "FK11", "FK12", "FK13", "FK14", "FK15", "FK16",
                                                "FK17", "FK18", "FK19", "FK20", "FK21", "FK22", "FK23", "FK24"};
constexpr std::string_view FUNCTION_KEYS[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                              "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                              "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
constexpr std::string_view LOWER = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view DIGITS = "0123456789";

}  // namespace

std::optional<XkbKey> xkb_key(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    const int i = name[0] - 'A';
    return XkbKey{LETTER_PLACES[i], LOWER.substr(i, 1)};
  }
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    const int i = name[0] - '0';
    return XkbKey{DIGIT_PLACES[i], DIGITS.substr(i, 1)};
  }
  for (std::size_t n = 0; n < std::size(FUNCTION_KEYS); ++n)
    if (name == FUNCTION_KEYS[n]) return XkbKey{FUNCTION_PLACES[n], FUNCTION_KEYS[n]};
  for (const Row& row : NAMED)
    if (row.name == name) return row.key;
  return std::nullopt;
}

}  // namespace oskelt
