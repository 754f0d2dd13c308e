#include "shell/bar_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <iostream>
#include <vector>

#include "shell/asset_scheme.h"
#include "shell/bridge.h"

// After Qt: xcb's names must not meet Qt's.
#include <xcb/xcb.h>

namespace oskelt {

namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return atom;
}

// EWMH: no taskbar or pager entry. Qt merges its own states into the property when it maps
// the window, so this is written on the unmapped window before each show: the states already
// there, each once, and these two, so that the property does not grow with every show.
void mark_skip_taskbar(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_atom_t property = intern(c, "_NET_WM_STATE");
  std::vector<xcb_atom_t> states;
  auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, id, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
  if (reply && reply->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
  }
  free(reply);
  states.push_back(intern(c, "_NET_WM_STATE_SKIP_TASKBAR"));
  states.push_back(intern(c, "_NET_WM_STATE_SKIP_PAGER"));
  std::sort(states.begin(), states.end());
  states.erase(std::unique(states.begin(), states.end()), states.end());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()),
                      states.data());
  xcb_flush(c);
}

bool has_x11_focus(QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return false;
  xcb_connection_t* c = x11->connection();
  auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const bool ours = reply && reply->focus == static_cast<xcb_window_t>(window.winId());
  free(reply);
  return ours;
}

// The bar's page stays the bar's own: every navigation elsewhere, in any frame, and every new
// window are refused, so no other origin is ever shown in the bar.
class BarPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return is_bar_url(url); }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

}  // namespace

BarWindow::BarWindow(const AppConfig& config, Bridge& bridge) : bridge_(bridge) {
  setPage(new BarPage(this));
  const WindowConfig& w = config.window;
  Qt::WindowFlags flags = Qt::Tool;
  if (!w.decorations) flags |= Qt::FramelessWindowHint;
  if (w.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (!w.shadow) flags |= Qt::NoDropShadowWindowHint;
  setWindowFlags(flags);
  setWindowTitle(w.title);
  if (w.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    page()->setBackgroundColor(Qt::transparent);
  }
  set_logical_size(w.width, w.height);

  auto* profile = page()->profile();
  profile->installUrlSchemeHandler(ASSET_SCHEME, new AssetSchemeHandler(config, this));
  QWebEngineScript script;
  script.setName("oskelt-bridge");
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(bridge_script(bridge.invoke_key()));
  page()->scripts().insert(script);

  auto* channel = new QWebChannel(this);
  channel->registerObject("bridge", &bridge);
  page()->setWebChannel(channel);
  // Only the bar's own page gets the channel's transport, should another document ever come.
  connect(page(), &QWebEnginePage::urlChanged, this, [this, channel](const QUrl& url) {
    QWebChannel* wanted = is_bar_url(url) ? channel : nullptr;
    if (page()->webChannel() != wanted) page()->setWebChannel(wanted);
  });
  page()->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
  connect(page(), &QWebEnginePage::loadStarted, this, [this] { bridge_.page_reset(); });
  connect(page(), &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { reload_after_renderer_end(status); });

  on_x11_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
  // Created at start, hidden: the page runs its start-up before the bar is ever shown.
  winId();
  start_url_ = QUrl(QString("oskelt://bar/") + w.start_page);
  compositor_ = std::make_unique<CompositorWatch>(winId(), [this](bool composited) { set_composited(composited); });
  set_composited(compositor_->composited());
  load(start_url_);
}

void BarWindow::reload_after_renderer_end(QWebEnginePage::RenderProcessTerminationStatus status) {
  if (status == QWebEnginePage::NormalTerminationStatus) return;
  // Events from now on wait for the new page instead of going to the dead one.
  bridge_.page_reset();
  const auto delay = reloads_.next_delay(PageReloads::Clock::now());
  std::cerr << "barre : le moteur de rendu de la page s'est arrêté, rechargement dans " << delay.count() << " ms"
            << std::endl;
  QTimer::singleShot(delay, this, [this] { load(start_url_); });
}

void BarWindow::place(const BarPosition& physical, LogicalPoint logical) {
  move(logical.x, logical.y);
  physical_ = physical;
}

void BarWindow::move_to_physical_point() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !physical_) return;
  const std::uint32_t at[] = {static_cast<std::uint32_t>(physical_->x), static_cast<std::uint32_t>(physical_->y)};
  xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
  xcb_flush(x11->connection());
}

void BarWindow::set_logical_size(int width, int height) {
  setFixedSize(width, height);
  if (isVisible()) move_to_physical_point();  // Qt sends its own position along with the size
}

void BarWindow::show_and_focus() {
  if (!isVisible()) {
    mark_skip_taskbar(*this);
    show();
  }
  move_to_physical_point();  // after show: a hidden window takes Qt's position when shown
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
}

bool BarWindow::has_focus() { return isActiveWindow() || focused_ || has_x11_focus(*this); }

void BarWindow::set_composited(bool composited) {
  const QString source =
      QString("document.documentElement && document.documentElement.classList.toggle('opaque', %1);")
          .arg(composited ? "false" : "true");
  QWebEngineScriptCollection& scripts = page()->scripts();
  for (const QWebEngineScript& old : scripts.find("oskelt-compositor")) scripts.remove(old);
  QWebEngineScript script;
  script.setName("oskelt-compositor");
  script.setInjectionPoint(QWebEngineScript::DocumentReady);
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(source);
  scripts.insert(script);
  page()->runJavaScript(source, QWebEngineScript::ApplicationWorld);
}

void BarWindow::report_focus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  emit bridge_.focus_changed(focused);
}

void BarWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && !on_x11_) report_focus(isActiveWindow());
  QWebEngineView::changeEvent(event);
}

bool BarWindow::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  if (on_x11_ && type == "xcb_generic_event_t") {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7F;
    if (kind == XCB_FOCUS_IN || kind == XCB_FOCUS_OUT) {
      const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      // Grab and ungrab come from the hotkey's key grab, not from the focus moving; a pointer
      // detail is about the window under the pointer, not the one that has the keyboard.
      const bool grab = focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB;
      if (!grab && focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->event == winId())
        report_focus(kind == XCB_FOCUS_IN);
    }
  }
  return QWebEngineView::nativeEvent(type, message, result);
}

void BarWindow::contextMenuEvent(QContextMenuEvent* event) {
  const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
  if (!request || !request->isContentEditable()) return;
  using Flag = QWebEngineContextMenuRequest::EditFlag;
  struct Entry {
    QWebEnginePage::WebAction action;
    Flag allowed;
    const char* text;  // null for a separator
  };
  static constexpr Entry ENTRIES[] = {
      {QWebEnginePage::Undo, Flag::CanUndo, "&Annuler"},
      {QWebEnginePage::Redo, Flag::CanRedo, "&Rétablir"},
      {QWebEnginePage::NoWebAction, {}, nullptr},
      {QWebEnginePage::Cut, Flag::CanCut, "Co&uper"},
      {QWebEnginePage::Copy, Flag::CanCopy, "&Copier"},
      {QWebEnginePage::Paste, Flag::CanPaste, "C&oller"},
      {QWebEnginePage::NoWebAction, {}, nullptr},
      {QWebEnginePage::SelectAll, Flag::CanSelectAll, "&Tout sélectionner"},
  };
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const Entry& entry : ENTRIES) {
    if (!entry.text) {
      menu->addSeparator();
      continue;
    }
    // The engine's own actions, relabelled: they act on the field the menu was asked for.
    QAction* action = page()->action(entry.action);
    action->setText(QString::fromUtf8(entry.text));
    action->setEnabled(request->editFlags().testFlag(entry.allowed));
    menu->addAction(action);
  }
  menu->popup(event->globalPos());
}

void BarWindow::closeEvent(QCloseEvent* event) {
  // Closing the program's only window ends the program, as any close request does, once the
  // page has written what is pending; the window stays until then.
  event->ignore();
  if (on_close) QMetaObject::invokeMethod(this, on_close, Qt::QueuedConnection);
  else QCoreApplication::exit(0);
}

}  // namespace oskelt
