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
#include "platform/linux/system_clock.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_user_dirs.h"
#include "platform/linux/xtest_keys.h"
#include "setup.h"
#include "shell/app_config.h"
#include "shell/bar_window.h"
#include "shell/bridge.h"
#include "shell/first_show.h"
#include "shell/single_instance.h"
#include "state/core.h"

namespace oskelt {

struct Shell {
  QApplication* app = nullptr;
  std::vector<std::string> args;  // the process's arguments, the program path first
  std::string invoke_key;
  AppConfig config;
  // The launchers' startup notifications still to complete, at the bar's next show.
  std::vector<std::string> startup_ids;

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
  std::unique_ptr<FirstShowWarmUp> warm_up;  // the window's first show, done at start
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

}  // namespace oskelt
