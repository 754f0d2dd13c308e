#pragma once
// Test doubles of the platform facilities: they record what they were asked.

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_capture.h"
#include "platform/autostart.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/desktop_apps.h"
#include "platform/events.h"
#include "platform/executor.h"
#include "platform/global_shortcuts.h"
#include "platform/icon_source.h"
#include "platform/key_sender.h"
#include "platform/notifier.h"
#include "platform/opener.h"
#include "platform/user_dirs.h"
#include "util/random.h"

namespace oskelt::test {

// A clock that stands still until told to move.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t now = 1'700'000'000'000) : now_(now) {}
  std::int64_t now_ms() const override { return now_.load(); }
  void set(std::int64_t now) { now_ = now; }
  void advance(std::int64_t ms) { now_ += ms; }

 private:
  std::atomic<std::int64_t> now_;
};

struct RecordedEvent {
  std::string event;
  nlohmann::json payload;
};

class RecordingEvents final : public EventSink {
 public:
  void emit_event(std::string_view event, const nlohmann::ordered_json& payload) override;
  std::vector<RecordedEvent> all() const;
  std::vector<RecordedEvent> named(std::string_view event) const;
  void clear();
  // Waits until `count` events of that name have come, at most `limit`.
  bool wait_for(std::string_view event, std::size_t count, std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
};

// An in-memory credential store that can be told to stop answering.
class MemoryCredentials final : public CredentialStore {
 public:
  Result<std::string> read() override;
  Result<bool> write(const std::string& secret) override;
  std::atomic<bool> available{true};
  std::atomic<int> writes{0};
  std::string secret;
};

// A random source that fails on demand.
class FailingRandom final : public RandomSource {
 public:
  bool fill(std::span<std::uint8_t>) override { return false; }
};

struct ShownNotification {
  std::string title;
  std::string body;
};

// Records every notification; `fail` makes show() fail (after recording the attempt).
class RecordingNotifier final : public Notifier {
 public:
  Result<bool> show(const std::string& title, const std::string& body) override;
  std::vector<ShownNotification> shown() const;
  std::atomic<bool> fail{false};

 private:
  mutable std::mutex mutex_;
  std::vector<ShownNotification> shown_;
};

// A clipboard in memory: empty (no text) until something is written.
class MemoryClipboard final : public Clipboard {
 public:
  Result<bool> write_text(const std::string& text) override;
  Result<std::string> read_text() override;
  std::optional<std::string> text() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
};

// A Documents folder chosen by the test, or a failure when none is set.
class FixedUserDirs final : public UserDirs {
 public:
  explicit FixedUserDirs(std::filesystem::path documents = {}) : documents_(std::move(documents)) {}
  Result<std::filesystem::path> documents_dir() override;

 private:
  std::filesystem::path documents_;
};

// Global shortcuts that remember what is registered; shortcuts in `held` belong to another
// program and are refused.
class FakeShortcuts final : public GlobalShortcuts {
 public:
  void unregister_all() override;
  Result<bool> register_shortcut(const Shortcut& shortcut) override;
  std::vector<Shortcut> registered() const;
  std::vector<Shortcut> held;
  std::atomic<int> registrations{0};

 private:
  mutable std::mutex mutex_;
  std::vector<Shortcut> registered_;
};

// Autostart as a flag; `failing` makes every call fail.
class FakeAutostart final : public Autostart {
 public:
  Result<bool> is_enabled() override;
  Result<bool> enable() override;
  Result<bool> disable() override;
  std::atomic<bool> enabled{false};
  std::atomic<bool> failing{false};
};

// A small real pool of threads.
class ThreadPool final : public Executor {
 public:
  explicit ThreadPool(unsigned threads = 4);
  ~ThreadPool() override;
  void run(std::function<void()> task) override;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Applications listed as given; launches recorded.
class FakeDesktopApps final : public DesktopApps {
 public:
  nlohmann::json list_apps() override { return listed; }
  Result<bool> launch_app(const std::string& id) override {
    launched.push_back(id);
    return launch_result;
  }
  nlohmann::json listed = nlohmann::json::array();
  std::vector<std::string> launched;
  Result<bool> launch_result = true;
};

// Records what it was asked to open or reveal; answers `result`.
class FakeOpener final : public Opener {
 public:
  Result<bool> open(const std::string& target) override { return opened.push_back(target), result; }
  Result<bool> reveal(const std::string& path) override { return revealed.push_back(path), result; }
  std::vector<std::string> opened, revealed;
  Result<bool> result = true;
};

// Answers one bitmap (or none) for every path and counts the calls.
class FakeIconSource final : public IconSource {
 public:
  std::optional<IconBitmap> icon_bitmap(const std::string&) override { return ++calls, bitmap; }
  std::optional<IconBitmap> bitmap;
  std::atomic<int> calls{0};
};

// A microphone as the test sets it up: a device or none, its configuration, failures on
// demand. The running stream's callback is fed by the test, as the device's thread would.
class FakeAudio final : public AudioCapture {
 public:
  std::unique_ptr<AudioInputDevice> default_input_device() override;

  // Interleaved samples of the configured format for the running stream; false when none runs.
  bool feed(const void* data, std::size_t count);
  template <class T>
  bool feed(const std::vector<T>& samples) { return feed(samples.data(), samples.size()); }
  bool wait_for_stream(std::chrono::milliseconds limit);
  // Until `count` streams have been released; false past the limit.
  bool wait_for_releases(int count, std::chrono::milliseconds limit);
  // While held, finding the device blocks: a device that does not answer in time.
  void hold_finding();
  void release_finding();

  std::atomic<bool> has_device{true};
  Result<InputConfig> config = InputConfig{2, 48000, SampleFormat::f32};
  std::optional<std::string> build_error, start_error;
  std::atomic<int> devices_found{0};
  std::atomic<int> streams_released{0};
  std::atomic<SampleFormat> built_format{SampleFormat::other};  // of the last stream built

 private:
  friend class FakeStream;
  std::mutex mutex_;
  std::condition_variable changed_;
  InputDataCallback running_;  // set while a started stream lives
  bool finding_held_ = false;
};

// Records every key event it is sent and accepts the first `accepting` of them.
class RecordingKeys final : public KeySender {
 public:
  std::size_t send(std::span<const KeyEvent> events) override;
  std::vector<std::vector<KeyEvent>> bursts;
  std::size_t accepting = 4;
};

// Writes a file whole, failing the test when it cannot.
void write_text(const std::filesystem::path& path, std::string_view text);

// The process's umask for one scope; tests that set it run with no other thread creating files.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;

 private:
  mode_t saved_;
};

// The permission bits of what the path names (a link is followed).
int mode_of(const std::filesystem::path& path);

// A folder removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace oskelt::test
