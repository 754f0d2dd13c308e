// bare_window: the web engine's own floor, measured beside the program by the start-up
// benchmark. One window made as the bar's is (frameless, always on top, no taskbar entry,
// transparent, created hidden with its page loading) that loads an empty page and shows on
// Alt+Space through the same X11 key grab, hiding on the next press. Nothing else.
// Usage: bare_window [width height]

#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>

#include "platform/linux/qt/x11_shortcuts.h"

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  const int width = argc > 2 ? std::atoi(argv[1]) : 780, height = argc > 2 ? std::atoi(argv[2]) : 160;

  QWebEngineView view;
  view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
  view.setAttribute(Qt::WA_TranslucentBackground);
  view.page()->setBackgroundColor(Qt::transparent);
  view.setFixedSize(width, height);
  view.winId();
  view.load(QUrl("data:text/html,<!doctype html><meta charset=utf-8><body></body>"));

  oskelt::X11Shortcuts shortcuts([&view](bool pressed) {
    if (!pressed) return false;
    if (view.isVisible() && view.isActiveWindow()) {
      view.hide();
      return false;
    }
    view.show();
    view.raise();
    view.activateWindow();
    view.setFocus(Qt::ActiveWindowFocusReason);
    return true;
  });
  oskelt::Shortcut hotkey;
  hotkey.alt = true;
  hotkey.key = "Space";
  if (!shortcuts.register_shortcut(hotkey)) return 1;
  return app.exec();
}
