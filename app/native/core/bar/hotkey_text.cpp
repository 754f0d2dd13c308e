#include "bar/hotkey_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace oskelt {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The keys named after their place on the keyboard, as the settings form writes them (the
// physical key, whatever the layout), besides Space, letters, digits and F1 to F24.
constexpr std::string_view NAMED_KEYS[] = {
    "Enter", "Tab", "Backspace", "Escape", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PrintScreen", "ScrollLock", "Pause", "ContextMenu",
    "Backquote", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote",
    "Comma", "Period", "Slash", "IntlBackslash", "IntlRo", "IntlYen",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8",
    "Numpad9", "NumpadAdd", "NumpadSubtract", "NumpadMultiply", "NumpadDivide", "NumpadDecimal",
    "NumpadEnter", "NumpadEqual",
    "NumpadComma", "NumpadParenLeft", "NumpadParenRight", "NumLock", "CapsLock", "Lang1", "Lang2", "Lang3",
    "Lang4", "Convert", "NonConvert", "KanaMode", "AudioVolumeMute", "AudioVolumeDown", "AudioVolumeUp",
    "MediaPlayPause", "MediaStop", "MediaTrackNext", "MediaTrackPrevious", "MediaRecord", "MediaRewind",
    "MediaFastForward", "MediaSelect", "Eject", "LaunchMail", "LaunchApp1", "LaunchApp2", "BrowserSearch",
    "BrowserHome", "BrowserBack", "BrowserForward", "BrowserStop", "BrowserRefresh", "BrowserFavorites",
    "Power", "Sleep", "WakeUp", "Help", "Undo", "Again", "Cut", "Copy", "Paste", "Find", "Open", "Props",
};

// The key's canonical name, or nothing when the token is not a key.
std::optional<std::string> key_name(std::string_view token) {
  const std::string t = lower(token);
  if (t == "space") return "Space";
  if (t.size() == 1 && std::isalnum(static_cast<unsigned char>(t[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))));
  if (t.size() >= 2 && t.size() <= 3 && t[0] == 'f' &&
      std::all_of(t.begin() + 1, t.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int n = std::stoi(t.substr(1));
    if (n >= 1 && n <= 24 && t[1] != '0') return "F" + std::to_string(n);
  }
  for (std::string_view name : NAMED_KEYS)
    if (lower(name) == t) return std::string(name);
  return std::nullopt;
}

bool set_modifier(Shortcut& s, std::string_view token) {
  const std::string t = lower(token);
  if (t == "ctrl" || t == "control") return s.ctrl = true;
  if (t == "alt") return s.alt = true;
  if (t == "shift") return s.shift = true;
  if (t == "super") return s.super = true;
  return false;
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
  std::vector<std::string_view> tokens;
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    tokens.push_back(trim_blanks(text.substr(start, plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Shortcut shortcut;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    if (token.empty()) return Error{"raccourci incomplet"};
    const bool last = i + 1 == tokens.size();
    if (set_modifier(shortcut, token)) {
      if (last) return Error{"aucune touche après les modificateurs"};
      continue;
    }
    auto key = key_name(token);
    if (!key) return Error{"touche inconnue « " + std::string(token) + " »"};
    if (!last) return Error{"une seule touche, en dernier"};
    shortcut.key = std::move(*key);
  }
  return shortcut;
}

std::vector<std::string> hotkey_key_names() {
  std::vector<std::string> names{"Space"};
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (int n = 1; n <= 24; ++n) names.push_back("F" + std::to_string(n));
  names.insert(names.end(), std::begin(NAMED_KEYS), std::end(NAMED_KEYS));
  return names;
}

std::optional<std::string> apply_hotkey(GlobalShortcuts& shortcuts, std::string_view text) {
  shortcuts.unregister_all();
  auto shortcut = parse_shortcut(text);
  std::string reason;
  if (!shortcut) {
    reason = shortcut.error();
  } else {
    auto registered = shortcuts.register_shortcut(*shortcut);
    if (registered) return std::nullopt;
    reason = registered.error();
  }
  return hotkey_unavailable(text, reason);
}

std::string hotkey_unavailable(std::string_view text, const std::string& reason) {
  return "Raccourci « " + std::string(text) + " » indisponible : " + reason;
}

}  // namespace oskelt
