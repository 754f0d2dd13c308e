#pragma once
// The bar's control: showing and placing it, the page's flush before the program ends,
// quitting, the hotkey, the tray and a second start. All on the GUI thread unless said
// otherwise; every function takes the one Shell.

#include <QSystemTrayIcon>

#include <string>
#include <vector>

#include "util/result.h"

namespace oskelt {

struct Shell;
class BarWindow;

// The bar window; null once the program ends.
BarWindow* bar_window(Shell& shell);
// Places the bar on the monitor under the cursor, shows and focuses it, then emits "bar-show".
void show_bar(Shell& shell, const std::string& view);
// How long the page may take to write what is pending before the program ends.
constexpr int FLUSH_WAIT_MS = 2000;
// Emits "flush-pending" and runs the events until the page answers flush_done, at most
// FLUSH_WAIT_MS. False when another flush already waits (nothing is started then).
bool flush_page(Shell& shell);
// Writes what the page has pending, then ends the event loop with exit code 0; with no event
// loop, ends the process at once. The one way the program quits: tray, quit_app, window close,
// SIGTERM, SIGHUP and SIGINT.
void quit_app(Shell& shell);
// From the event loop on, SIGTERM, SIGHUP and SIGINT quit as quit_app does.
Result<bool> quit_on_exit_signals(Shell& shell);
// True when it brings the bar up: the keys typed right after the hotkey wait for its focus.
bool on_hotkey(Shell& shell, bool pressed);
void on_tray_menu_event(Shell& shell, const std::string& id);
void on_tray_icon_event(Shell& shell, QSystemTrayIcon::ActivationReason reason);
void on_second_instance(Shell& shell, const std::vector<std::string>& args, const std::string& cwd,
                        const std::string& startup_id);
// Any thread: sleeps the welcome delay on its own detached thread, then shows the welcome.
void start_welcome_thread(Shell& shell);
// hide_bar, quit_app and flush_done.
void add_window_commands(Shell& shell);
// The tray icon with its menu; fails when either cannot be made.
Result<bool> build_tray(Shell& shell);

}  // namespace oskelt
