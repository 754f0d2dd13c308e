#pragma once
// SIGTERM, SIGHUP and SIGINT ask the program to end the way quitting does, exit hooks and all.
// Their handler only writes the signal's number to a pipe; the event loop watches the pipe's
// reading end and quits from there. Installed once, on the main thread, before the event loop.

#include "util/result.h"

namespace oskelt {

// Installs the handler for the three signals. The pipe's reading end (non-blocking), or the
// system's error text.
Result<int> catch_exit_signals();

// The number of a signal waiting in the pipe, or 0 when none is.
int take_exit_signal(int fd);

}  // namespace oskelt
