#pragma once
// The bar: one frameless, transparent, always-on-top webview window without a taskbar entry,
// created hidden at start with its page already loading. GUI thread only.

#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

#include "bar/page_reloads.h"
#include "bar/placement.h"
#include "shell/app_config.h"
#include "shell/compositor_watch.h"

namespace oskelt {

class Bridge;

class BarWindow final : public QWebEngineView {
 public:
  // The page gets the bridge script at document creation and the bridge over QWebChannel.
  BarWindow(const AppConfig& config, Bridge& bridge);

  // Run, out of the close event, when the window is asked to close: the program quits.
  std::function<void()> on_close;

  // Puts the window's top-left corner at the physical point (from the next show on when
  // hidden); `logical` is the nearest logical point, all that Qt itself can place to: at a
  // scale such as 1.25 it can be a pixel away from the physical one.
  void place(const BarPosition& physical, LogicalPoint logical);
  // Sets the size in logical pixels; the user cannot resize the bar.
  void set_logical_size(int width, int height);
  // Shows the window (marked for no taskbar entry before it is mapped) and gives it the focus.
  void show_and_focus();
  // Whether the bar has the keyboard focus. The X server is asked as well: Qt's own record
  // can miss a focus change that comes while the hotkey's key grab starts and ends.
  bool has_focus();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The engine's own menu (English, with navigation that would throw the page away) never
  // opens: a text field gets its editing entries, in French; the rest of the bar none.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // On X11 the page follows the window's own FocusIn/FocusOut events, for the same reason.
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;

 private:
  // Tells the page when the focus changes, once per change.
  void report_focus(bool focused);
  // Without a compositor the page's document root carries the class "opaque" (set again in
  // each new document once it is parsed), and the page paints its panel to the window's edges.
  void set_composited(bool composited);
  // On X11, moves the window to the physical point of the last place().
  void move_to_physical_point();
  // A renderer that died (killed, crashed) leaves an empty window: the page is loaded again,
  // paced by `reloads_`; the program's own state lives on the native side and stays.
  void reload_after_renderer_end(QWebEnginePage::RenderProcessTerminationStatus status);

  Bridge& bridge_;
  bool on_x11_ = false;
  bool focused_ = false;
  std::optional<BarPosition> physical_;
  QUrl start_url_;
  PageReloads reloads_;
  std::unique_ptr<CompositorWatch> compositor_;
};

}  // namespace oskelt
