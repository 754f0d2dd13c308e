#include "util/wake_channel.h"

#include <condition_variable>
#include <mutex>

namespace oskelt {

struct WakeState {
  std::mutex mutex;
  std::condition_variable changed;
  long queued = 0;
  long senders = 0;
  bool receiver_alive = true;
};

WakeSender::WakeSender(std::shared_ptr<WakeState> state) : state_(std::move(state)) {
  if (state_) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
}

WakeSender::WakeSender(const WakeSender& other) : WakeSender(other.state_) {}

WakeSender& WakeSender::operator=(const WakeSender& other) {
  if (this != &other) {
    release();
    *this = WakeSender(other.state_);
  }
  return *this;
}

WakeSender::WakeSender(WakeSender&& other) noexcept : state_(std::move(other.state_)) {}

WakeSender& WakeSender::operator=(WakeSender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

WakeSender::~WakeSender() { release(); }

void WakeSender::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    --state_->senders;
  }
  state_->changed.notify_all();
  state_.reset();
}

bool WakeSender::send() const {
  if (!state_) return false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    ++state_->queued;
  }
  state_->changed.notify_all();
  return true;
}

WakeReceiver::WakeReceiver(std::shared_ptr<WakeState> state) : state_(std::move(state)) {}

WakeReceiver::~WakeReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_alive = false;
}

WakeResult WakeReceiver::wait_for(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, limit, [&] { return state_->queued > 0 || state_->senders == 0; });
  if (state_->queued > 0) {
    --state_->queued;
    return WakeResult::woken;
  }
  return state_->senders == 0 ? WakeResult::disconnected : WakeResult::timed_out;
}

WakeResult WakeReceiver::drain() {
  std::lock_guard lock(state_->mutex);
  if (state_->queued > 0) {
    state_->queued = 0;
    return WakeResult::woken;
  }
  return state_->senders == 0 ? WakeResult::disconnected : WakeResult::timed_out;
}

std::pair<WakeSender, WakeReceiver> make_wake_channel() {
  auto state = std::make_shared<WakeState>();
  return {WakeSender(state), WakeReceiver(state)};
}

}  // namespace oskelt
