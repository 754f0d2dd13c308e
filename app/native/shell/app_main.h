#pragma once
// The program's start: app_main assembles the shell (facilities, dispatcher, configuration,
// bar window) and runs the event loop; setup_app is the set-up step it runs first, on the GUI
// thread. Exit codes: 0 after quitting (SIGTERM, SIGHUP and SIGINT quit too), 101 when the
// configuration or the application cannot be built; a failed set-up writes its text to
// standard error and ends with 1.

#include "util/result.h"

namespace oskelt {

struct Shell;

int app_main(int argc, char** argv);
Result<bool> setup_app(Shell& shell);

}  // namespace oskelt
