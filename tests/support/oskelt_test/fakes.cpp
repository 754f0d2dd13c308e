#include "oskelt_test/fakes.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "util/files.h"

namespace oskelt::test {

void FakeShortcuts::unregister_all() {
  std::lock_guard lock(mutex_);
  registered_.clear();
}

Result<bool> FakeShortcuts::register_shortcut(const Shortcut& shortcut) {
  ++registrations;
  for (const auto& h : held)
    if (h == shortcut) return Error{"combinaison déjà prise par un autre programme"};
  std::lock_guard lock(mutex_);
  registered_.push_back(shortcut);
  return true;
}

std::vector<Shortcut> FakeShortcuts::registered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

Result<bool> FakeAutostart::is_enabled() {
  if (failing) return Error{"autostart unavailable"};
  return enabled.load();
}

Result<bool> FakeAutostart::enable() {
  if (failing) return Error{"autostart unavailable"};
  enabled = true;
  return true;
}

Result<bool> FakeAutostart::disable() {
  if (failing) return Error{"autostart unavailable"};
  enabled = false;
  return true;
}

void RecordingEvents::emit_event(std::string_view event, const nlohmann::ordered_json& payload) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), nlohmann::json(payload)});
  }
  changed_.notify_all();
}

std::vector<RecordedEvent> RecordingEvents::all() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void RecordingEvents::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::vector<RecordedEvent> RecordingEvents::named(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedEvent> out;
  for (const auto& e : events_)
    if (e.event == event) out.push_back(e);
  return out;
}

bool RecordingEvents::wait_for(std::string_view event, std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    std::size_t n = 0;
    for (const auto& e : events_) n += e.event == event;
    return n >= count;
  });
}

Result<std::string> MemoryCredentials::read() {
  if (!available) return Error{"store away"};
  return secret;
}

Result<bool> MemoryCredentials::write(const std::string& value) {
  if (!available) return Error{"store away"};
  ++writes;
  secret = value;
  return true;
}

Result<bool> RecordingNotifier::show(const std::string& title, const std::string& body) {
  std::lock_guard lock(mutex_);
  shown_.push_back({title, body});
  if (fail) return Error{"notification service unavailable"};
  return true;
}

std::vector<ShownNotification> RecordingNotifier::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

Result<bool> MemoryClipboard::write_text(const std::string& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  return true;
}

Result<std::string> MemoryClipboard::read_text() {
  std::lock_guard lock(mutex_);
  if (!text_) return Error{"the clipboard holds no text"};
  return *text_;
}

std::optional<std::string> MemoryClipboard::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

Result<std::filesystem::path> FixedUserDirs::documents_dir() {
  if (documents_.empty()) return Error{"no Documents folder"};
  return documents_;
}

ThreadPool::ThreadPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i)
    threads_.emplace_back([this] {
      for (;;) {
        std::function<void()> task;
        {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
          if (tasks_.empty()) return;
          task = std::move(tasks_.front());
          tasks_.pop_front();
        }
        task();
      }
    });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::run(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

int mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  if (!write_whole_file(path, text)) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "oskelt-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

class FakeStream final : public AudioInputStream {
 public:
  FakeStream(FakeAudio& audio, InputDataCallback data) : audio_(audio), data_(std::move(data)) {}
  ~FakeStream() override {
    // Notified under the lock: a test that sees the release may destroy the fake at once.
    std::lock_guard lock(audio_.mutex_);
    audio_.running_ = nullptr;
    ++audio_.streams_released;
    audio_.changed_.notify_all();
  }
  Result<bool> start() override {
    if (audio_.start_error) return Error{*audio_.start_error};
    {
      std::lock_guard lock(audio_.mutex_);
      audio_.running_ = data_;
    }
    audio_.changed_.notify_all();
    return true;
  }

 private:
  FakeAudio& audio_;
  InputDataCallback data_;
};

namespace {

class FakeDevice final : public AudioInputDevice {
 public:
  explicit FakeDevice(FakeAudio& audio) : audio_(audio) {}
  Result<InputConfig> default_input_config() override { return audio_.config; }
  Result<std::unique_ptr<AudioInputStream>> build_input_stream(const InputConfig& config, InputDataCallback data,
                                                               StreamErrorCallback) override {
    audio_.built_format = config.format;
    if (audio_.build_error) return Error{*audio_.build_error};
    return std::unique_ptr<AudioInputStream>(std::make_unique<FakeStream>(audio_, std::move(data)));
  }

 private:
  FakeAudio& audio_;
};

}  // namespace

std::unique_ptr<AudioInputDevice> FakeAudio::default_input_device() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !finding_held_; });
  }
  if (!has_device) return nullptr;
  ++devices_found;
  return std::make_unique<FakeDevice>(*this);
}

bool FakeAudio::feed(const void* data, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (!running_) return false;
  running_(data, count);
  return true;
}

bool FakeAudio::wait_for_stream(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return static_cast<bool>(running_); });
}

bool FakeAudio::wait_for_releases(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return streams_released >= count; });
}

void FakeAudio::hold_finding() {
  std::lock_guard lock(mutex_);
  finding_held_ = true;
}

void FakeAudio::release_finding() {
  {
    std::lock_guard lock(mutex_);
    finding_held_ = false;
  }
  changed_.notify_all();
}

std::size_t RecordingKeys::send(std::span<const KeyEvent> events) {
  bursts.emplace_back(events.begin(), events.end());
  return std::min(accepting, events.size());
}

}  // namespace oskelt::test
