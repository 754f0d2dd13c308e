#pragma once
// The end of a launcher's startup notification (its busy cursor), on X11: the "remove" message
// of the freedesktop startup notification protocol. Elsewhere it does nothing. GUI thread.

#include <string>

namespace oskelt {

// Taken from the environment before the application reads it, and removed from it, so that
// no child started later inherits it; empty when the launcher gave none.
std::string take_startup_id();

// Tells the desktop that the start with that id is complete; `window` is the program's own
// window, which identifies the sender. An empty id does nothing.
void complete_startup(const std::string& id, unsigned long window);

}  // namespace oskelt
