#pragma once
// Whether a compositing manager runs on the bar's screen, followed as it starts and stops: the
// owner of the X11 selection _NET_WM_CM_S<screen>, watched through XFixes. Without one, the
// bar's transparent margin would be drawn black, so the page paints its panel opaque to the
// window's edges. Make it on the GUI thread once the window exists; without X11 (Wayland, which
// always composites) it reports a compositor and never changes.

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

namespace oskelt {

class CompositorWatch final : public QAbstractNativeEventFilter {
 public:
  // `changed` is called with each new answer on the GUI thread; the first is `composited()`.
  CompositorWatch(std::uintptr_t window, std::function<void(bool composited)> changed);
  ~CompositorWatch() override;

  bool composited() const { return composited_; }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  bool owner_present() const;

  std::function<void(bool)> changed_;
  std::uint32_t selection_ = 0;     // the _NET_WM_CM_S<screen> atom; 0 without X11
  std::uint8_t notify_event_ = 0;   // XFixes' selection-notify event code
  bool composited_ = true;
};

}  // namespace oskelt
