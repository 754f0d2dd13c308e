#pragma once
// The wake-up channel of the sync loop: any number of senders, one receiver. A wake-up carries
// no data; wake-ups sent while the receiver is busy queue up and can be drained. The receiver
// learns when every sender is gone, and a send fails once the receiver is gone.

#include <chrono>
#include <memory>
#include <utility>

namespace oskelt {

struct WakeState;

class WakeSender {
 public:
  WakeSender() = default;
  explicit WakeSender(std::shared_ptr<WakeState> state);
  WakeSender(const WakeSender& other);
  WakeSender& operator=(const WakeSender& other);
  WakeSender(WakeSender&& other) noexcept;
  WakeSender& operator=(WakeSender&& other) noexcept;
  ~WakeSender();

  // False when the receiver has ended (or this sender is empty).
  bool send() const;

 private:
  void release();
  std::shared_ptr<WakeState> state_;
};

enum class WakeResult { woken, timed_out, disconnected };

class WakeReceiver {
 public:
  explicit WakeReceiver(std::shared_ptr<WakeState> state);
  WakeReceiver(WakeReceiver&&) noexcept = default;
  ~WakeReceiver();

  // Takes one queued wake-up, waiting at most `limit` for one.
  WakeResult wait_for(std::chrono::milliseconds limit);
  // Takes every queued wake-up without waiting; disconnected only when none was queued.
  WakeResult drain();

 private:
  std::shared_ptr<WakeState> state_;
};

std::pair<WakeSender, WakeReceiver> make_wake_channel();

}  // namespace oskelt
