#pragma once
// The application handle: what the running program holds for its whole life. Made by app_main
// on the GUI thread and never freed (worker threads may outlive the event loop). Its members
// are used on the GUI thread only, except `events`, which any thread may call.

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "core.h"
#include "platform/linux/gio_desktop_apps.h"
#include "platform/linux/gio_opener.h"
#include "platform/linux/os_random.h"
#include "platform/linux/posix_processes.h"
#include "platform/linux/pulse_capture.h"
#include "platform/linux/qt/dbus_notifier.h"
#include "platform/linux/qt/keychain_store.h"
#include "platform/linux/qt/qt_clipboard.h"
#include "platform/linux/qt/qt_icon_source.h"
#include "platform/linux/qt/qt_pool.h"
#include "platform/linux/qt/x11_shortcuts.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_user_dirs.h"
#include "platform/linux/xtest_keys.h"
#include "setup.h"
#include "shell/app_config.h"
#include "shell/bar_window.h"
#include "shell/bridge.h"
#include "shell/single_instance.h"

namespace oskelt {

struct Shell {
  QApplication* app = nullptr;
  std::vector<std::string> args;  // the process's arguments, the program path first
  std::string invoke_key;
  AppConfig config;

  // Facilities, registered in this order by app_main.
  std::unique_ptr<SingleInstance> single_instance;
  std::unique_ptr<XdgAutostart> autostart;
  std::unique_ptr<GlobalShortcuts> shortcuts;

  SystemClock clock;
  OsRandom random;
  KeychainStore credentials;
  DbusNotifier notifier;
  QtClipboard clipboard;
  XdgUserDirs user_dirs;
  GioOpener opener;
  GioDesktopApps apps;  // the index loop reads it until the process ends
  QtIconSource icons;
  PosixProcesses processes;
  PulseCapture audio;
  XTestKeys keys;
  std::unique_ptr<TokenKeeper> tokens;
  PageEvents events;

  QtPool pool;
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<BarWindow> window;
  std::unique_ptr<QMenu> tray_menu;
  std::unique_ptr<QSystemTrayIcon> tray;

  std::shared_ptr<Core> core;  // the state management's reference, from set-up on
  Workers workers;              // the sync and reminder loops, for the whole run
  // The wait for the page's flush_done while it writes what is pending, or null; a quit asked
  // meanwhile is done once that wait ends.
  QEventLoop* flush_wait = nullptr;
  bool quit_after_flush = false;

  // Called once when the event loop has ended, before the process exits (the phone
  // subsystem stops its mirroring there).
  std::vector<std::function<void()>> exit_hooks;
};

// Part of the bar's control, all on the GUI thread unless said otherwise.
BarWindow* bar_window(Shell& shell);
// Places the bar on the monitor under the cursor, shows and focuses it, then emits "bar-show".
void show_bar(Shell& shell, const std::string& view);
// How long the page may take to write what is pending before the bar hides or the program ends.
constexpr int FLUSH_WAIT_MS = 2000;
// Emits "flush-pending" and runs the events until the page answers flush_done, at most
// FLUSH_WAIT_MS. False when another flush already waits (nothing is started then).
bool flush_page(Shell& shell);
// Writes what the page has pending, then ends the event loop with exit code 0; with no event
// loop, ends the process at once. The one way the program quits: tray, quit_app, window close,
// SIGTERM, SIGHUP and SIGINT.
void quit_app(Shell& shell);
// Writes what the page has pending, then hides the bar.
void hide_bar_flushed(Shell& shell);
// From the event loop on, SIGTERM, SIGHUP and SIGINT quit as quit_app does.
Result<bool> quit_on_exit_signals(Shell& shell);
// True when it brings the bar up: the keys typed right after the hotkey wait for its focus.
bool on_hotkey(Shell& shell, bool pressed);
void on_tray_menu_event(Shell& shell, const std::string& id);
void on_tray_icon_event(Shell& shell, QSystemTrayIcon::ActivationReason reason);
void on_second_instance(Shell& shell, const std::vector<std::string>& args, const std::string& cwd);
// Any thread: sleeps the welcome delay on its own detached thread, then shows the welcome.
void start_welcome_thread(Shell& shell);
// hide_bar, quit_app and flush_done.
void add_window_commands(Shell& shell);
// The tray icon with its menu; fails when either cannot be made.
Result<bool> build_tray(Shell& shell);

}  // namespace oskelt
