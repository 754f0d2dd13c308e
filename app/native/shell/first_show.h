#pragma once
// The web view's first show is slow: the view's scene graph and the window's backing store are
// made then, and the page's compositor draws its first frames (tens of ms more than any later
// show, over 100 ms on a loaded machine). FirstShowWarmUp pays for it once, before the user asks:
// the window is shown without ever being mapped (Qt::WA_DontShowOnScreen), so nothing appears
// and the focus stays where it is, kept so for `duration`, then hidden again. GUI thread only.

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace oskelt {

class FirstShowWarmUp final : public QObject {
 public:
  // Long enough for the page's first frames to be drawn, with room for a loaded machine.
  static constexpr std::chrono::milliseconds DURATION{500};

  explicit FirstShowWarmUp(QWidget& window, std::chrono::milliseconds duration = DURATION);

  // Shows the window off screen; only the first call does anything.
  void start();
  // Ends the warm-up under way, if any: called before the window is really shown. A hide of the
  // window from elsewhere ends it too.
  void end();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void finish();

  QWidget& window_;
  QTimer timer_;
  bool started_ = false;
  bool running_ = false;
};

}  // namespace oskelt
