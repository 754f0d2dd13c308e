#include "shell/first_show.h"

#include <QEvent>

namespace oskelt {

FirstShowWarmUp::FirstShowWarmUp(QWidget& window, std::chrono::milliseconds duration) : window_(window) {
  timer_.setSingleShot(true);
  timer_.setInterval(duration);
  connect(&timer_, &QTimer::timeout, this, [this] { end(); });
}

void FirstShowWarmUp::start() {
  if (started_ || window_.isVisible()) return;
  started_ = running_ = true;
  window_.setAttribute(Qt::WA_DontShowOnScreen, true);
  window_.installEventFilter(this);
  window_.show();
  timer_.start();
}

void FirstShowWarmUp::end() {
  if (running_) window_.hide();  // the filter sees the hide and finishes
}

bool FirstShowWarmUp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Hide) finish();
  return false;
}

void FirstShowWarmUp::finish() {
  if (!running_) return;
  running_ = false;
  timer_.stop();
  window_.removeEventFilter(this);
  window_.setAttribute(Qt::WA_DontShowOnScreen, false);
}

}  // namespace oskelt
