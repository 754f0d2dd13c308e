#pragma once
// Which of Qt's platforms the program asks for, from what answers at start. X11 comes first
// whenever a server answers, a Wayland session's Xwayland included: there the bar is placed,
// kept on top and given its key grab as on any X11 desktop (the global hotkey of a Wayland
// session still goes through the desktop portal). A platform the user named is left alone.

#include <string>

#include "util/result.h"

namespace oskelt {

struct DisplayProbe {
  std::string user_platform;  // QT_QPA_PLATFORM as set, empty when not
  std::string x11_name;       // DISPLAY, empty when not set
  bool x11_answers = false;
  std::string wayland_name;  // WAYLAND_DISPLAY, empty when not set
  bool wayland_answers = false;
  bool wayland_plugin = false;  // Qt's Wayland platform plugin is installed
};

// The platform to ask Qt for ("xcb", "wayland"), empty to leave Qt's own choice (the user's);
// with no usable display, the French reason that says what is missing.
Result<std::string> choose_qt_platform(const DisplayProbe& probe);

}  // namespace oskelt
