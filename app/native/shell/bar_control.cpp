#include "shell/bar_control.h"

#include <QCursor>
#include <QScreen>
#include <QTimer>

#include <thread>
#include <utility>

#include "bar/launch.h"
#include "bar/placement.h"
#include "platform/linux/qt/handed.h"
#include "shell/shell.h"
#include "shell/startup_notice.h"

namespace oskelt {

namespace {

// The monitor under the cursor, else the primary one, else none.
QScreen* placement_screen() {
  if (QScreen* under = QGuiApplication::screenAt(QCursor::pos())) return under;
  return QGuiApplication::primaryScreen();
}

LogicalScreen logical_screen(const QScreen& screen) {
  const QRect g = screen.geometry();
  return {g.x(), g.y(), g.width(), g.height(), screen.devicePixelRatio()};
}

// Hides the bar at once and asks the page to write what it has pending without waiting for it:
// the writes finish while the bar is hidden, and their flush_done finds nobody waiting.
void hide_bar_now(Shell& shell) {
  shell.events.emit_event("flush-pending", nullptr);
  if (BarWindow* window = bar_window(shell)) window->hide();
}

}  // namespace

BarWindow* bar_window(Shell& shell) { return shell.window.get(); }

void show_bar(Shell& shell, const std::string& view) {
  BarWindow* window = bar_window(shell);
  if (!window) return;
  if (QScreen* screen = placement_screen()) {
    const LogicalScreen logical = logical_screen(*screen);
    const BarPosition position = bar_position(physical_monitor(logical));
    window->place(position, logical_point(logical, position));
  }
  if (shell.warm_up) shell.warm_up->end();
  window->show_and_focus();
  for (const std::string& id : std::exchange(shell.startup_ids, {})) complete_startup(id, window->winId());
  shell.events.emit_event("bar-show", view);
}

bool flush_page(Shell& shell) {
  if (shell.flush_wait) return false;
  QEventLoop wait;
  shell.flush_wait = &wait;
  QTimer::singleShot(FLUSH_WAIT_MS, &wait, &QEventLoop::quit);
  shell.events.emit_event("flush-pending", nullptr);
  wait.exec();
  shell.flush_wait = nullptr;
  if (std::exchange(shell.quit_after_flush, false)) QCoreApplication::exit(0);
  return true;
}

void quit_app(Shell& shell) {
  if (!QCoreApplication::instance()) std::_Exit(0);
  // A flush under way (the bar hiding) ends the program once it is done: no second wait.
  if (!flush_page(shell)) {
    shell.quit_after_flush = true;
    return;
  }
  QCoreApplication::exit(0);
}

bool on_hotkey(Shell& shell, bool pressed) {
  if (!pressed) return false;
  BarWindow* window = bar_window(shell);
  if (!window) return false;
  if (window->isVisible() && window->has_focus()) {
    hide_bar_now(shell);
    return false;
  }
  show_bar(shell, "main");
  return true;
}

void on_tray_menu_event(Shell& shell, const std::string& id) {
  if (id == "open") show_bar(shell, "main");
  else if (id == "settings") show_bar(shell, "settings");
  else if (id == "quit") quit_app(shell);
}

void on_tray_icon_event(Shell& shell, QSystemTrayIcon::ActivationReason reason) {
  // Trigger is the left button's click; the context menu opens by itself on the right button.
  if (reason == QSystemTrayIcon::Trigger) show_bar(shell, "main");
}

void on_second_instance(Shell& shell, const std::vector<std::string>&, const std::string&,
                        const std::string& startup_id) {
  if (!startup_id.empty()) shell.startup_ids.push_back(startup_id);
  show_bar(shell, "main");
}

void start_welcome_thread(Shell& shell) {
  std::thread([&shell] {
    std::this_thread::sleep_for(std::chrono::milliseconds(WELCOME_DELAY_MS));
    post_to(shell.app, [&shell] { show_bar(shell, "welcome"); });
  }).detach();
}

void add_window_commands(Shell& shell) {
  shell.dispatcher->add("hide_bar", Runs::call, [&shell](ArgReader&) {
    if (BarWindow* window = bar_window(shell)) window->hide();
    return Answer::null();
  });
  shell.dispatcher->add("quit_app", Runs::call, [&shell](ArgReader&) {
    // Answered first: the page writes what is pending while the quit waits for it.
    QMetaObject::invokeMethod(shell.app, [&shell] { quit_app(shell); }, Qt::QueuedConnection);
    return Answer::null();
  });
  // The page's answer to "flush-pending"; one that comes when nobody waits is ignored.
  shell.dispatcher->add("flush_done", Runs::call, [&shell](ArgReader&) {
    if (shell.flush_wait) shell.flush_wait->quit();
    return Answer::null();
  });
}

Result<bool> build_tray(Shell& shell) {
  auto menu = std::make_unique<QMenu>();
  const std::pair<const char*, const char*> entries[] = {
      {"open", "Ouvrir la barre"}, {"settings", "Paramètres"}, {nullptr, nullptr}, {"quit", "Quitter Oskelt"}};
  for (const auto& [id, text] : entries) {
    if (!id) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(text));
    if (!action) return Error{std::string("entrée de menu impossible : ") + id};
    QObject::connect(action, &QAction::triggered, shell.app, [&shell, id = std::string(id)] { on_tray_menu_event(shell, id); });
  }
  if (shell.app->windowIcon().isNull()) return Error{"pas d'icône pour la zone de notification"};
  auto tray = std::make_unique<QSystemTrayIcon>(shell.app->windowIcon());
  tray->setToolTip("Oskelt");
  tray->setContextMenu(menu.get());
  QObject::connect(tray.get(), &QSystemTrayIcon::activated, shell.app,
                   [&shell](QSystemTrayIcon::ActivationReason reason) { on_tray_icon_event(shell, reason); });
  tray->show();
  shell.tray_menu = std::move(menu);
  shell.tray = std::move(tray);
  return true;
}

}  // namespace oskelt
