#pragma once
// What answers at start, before Qt picks its platform: the X11 server that DISPLAY names, the
// Wayland compositor that WAYLAND_DISPLAY names, and whether Qt's Wayland plugin is installed.

#include "bar/display_choice.h"

namespace oskelt {

DisplayProbe probe_displays();

}  // namespace oskelt
