#include "platform/linux/pulse_capture.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <optional>

namespace oskelt {

namespace {

constexpr pa_usec_t FRAGMENT_USEC = 20'000;  // the level meter wants buffers of a few windows

// The loop runs the callbacks below on its own thread under its lock, a lock ThreadSanitizer
// does not see (PulseAudio is not instrumented). Whoever holds it acquires this once it has it
// and releases it before letting go: the sanitizer then sees the order the lock keeps.
std::atomic<unsigned> lock_order{0};
void took_lock() { (void)lock_order.load(std::memory_order_acquire); }
void letting_go() { lock_order.fetch_add(1, std::memory_order_release); }

// For the callbacks, which the loop runs with its lock held.
struct InCallback {
  InCallback() { took_lock(); }
  ~InCallback() { letting_go(); }
};

// Lets go of the lock until the loop signals.
void wait_for_signal(pa_threaded_mainloop* loop) {
  letting_go();
  pa_threaded_mainloop_wait(loop);
  took_lock();
}

// One connection to the server with its main loop thread. Everything below runs with the loop's
// lock held, except the connection's own start and end.
class Connection {
 public:
  ~Connection() {
    if (!loop_) return;
    if (context_) {
      pa_threaded_mainloop_lock(loop_);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      pa_threaded_mainloop_unlock(loop_);
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  bool connect(const std::string& server) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Oskelt");
    if (!context_) return false;
    pa_context_set_state_callback(context_, [](pa_context*, void* loop) {
      pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }, loop_);
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    Lock lock(loop_);
    if (pa_context_connect(context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return false;
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state)) return false;
      wait_for_signal(loop_);
    }
  }

  // Runs an operation and waits for its end; nothing when it could not be started.
  bool finish(pa_operation* op) {
    if (!op) return false;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) wait_for_signal(loop_);
    pa_operation_unref(op);
    return true;
  }

  std::string last_error() const { return pa_strerror(pa_context_errno(context_)); }

  struct Lock {
    explicit Lock(pa_threaded_mainloop* loop) : loop(loop) {
      pa_threaded_mainloop_lock(loop);
      took_lock();
    }
    ~Lock() {
      letting_go();
      pa_threaded_mainloop_unlock(loop);
    }
    pa_threaded_mainloop* loop;
  };

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

void signal_loop(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }

InputConfig config_of(const pa_sample_spec& spec) {
  InputConfig config;
  config.channels = spec.channels;
  config.sample_rate = spec.rate;
  switch (spec.format) {
    case PA_SAMPLE_FLOAT32LE: config.format = SampleFormat::f32; break;
    case PA_SAMPLE_S16LE: config.format = SampleFormat::i16; break;
    case PA_SAMPLE_S32LE: config.format = SampleFormat::i32; break;
    default: config.format = SampleFormat::other; break;
  }
  return config;
}

pa_sample_format_t pulse_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::f32: return PA_SAMPLE_FLOAT32LE;
    case SampleFormat::i16: return PA_SAMPLE_S16LE;
    case SampleFormat::i32: return PA_SAMPLE_S32LE;
    default: return PA_SAMPLE_INVALID;  // PulseAudio has no unsigned 16-bit samples
  }
}

class PulseStream final : public AudioInputStream {
 public:
  PulseStream(std::shared_ptr<Connection> connection, InputDataCallback data, StreamErrorCallback error)
      : connection_(std::move(connection)), data_(std::move(data)), error_(std::move(error)) {}

  ~PulseStream() override {
    if (!stream_) return;
    Connection::Lock lock(connection_->loop_);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }

  // `map`: the source's own channel layout, so that the server hands its channels over as they
  // are (without it, it remaps to its default layout for the count, which drops aux channels and
  // knows no layout past 6 channels).
  Result<bool> open(const std::string& source, const InputConfig& config, const pa_channel_map* map) {
    Connection::Lock lock(connection_->loop_);
    const pa_sample_spec spec{pulse_format(config.format), config.sample_rate, static_cast<std::uint8_t>(config.channels)};
    if (!pa_sample_spec_valid(&spec)) return Error{pa_strerror(PA_ERR_INVALID)};
    if (map && map->channels != spec.channels) map = nullptr;
    sample_bytes_ = pa_sample_size(&spec);
    stream_ = pa_stream_new(connection_->context_, "Dictée", &spec, map);
    if (!stream_) return Error{connection_->last_error()};
    pa_stream_set_state_callback(stream_, on_state, this);
    pa_stream_set_read_callback(stream_, on_read, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(FRAGMENT_USEC, &spec));
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_record(stream_, source.c_str(), &attr, flags) < 0) return Error{connection_->last_error()};
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) return true;
      if (!PA_STREAM_IS_GOOD(state)) return Error{connection_->last_error()};
      wait_for_signal(connection_->loop_);
    }
  }

  Result<bool> start() override {
    Connection::Lock lock(connection_->loop_);
    int success = 0;
    struct Done {
      int* success;
      pa_threaded_mainloop* loop;
    } done{&success, connection_->loop_};
    auto* op = pa_stream_cork(stream_, 0, [](pa_stream*, int ok, void* user) {
      InCallback held;
      auto* d = static_cast<Done*>(user);
      *d->success = ok;
      signal_loop(d->loop);
    }, &done);
    if (!connection_->finish(op) || !success) return Error{connection_->last_error()};
    return true;
  }

 private:
  static void on_state(pa_stream* stream, void* user) {
    InCallback held;
    auto* self = static_cast<PulseStream*>(user);
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED && self->ready_seen_) self->error_(self->connection_->last_error());
    if (pa_stream_get_state(stream) == PA_STREAM_READY) self->ready_seen_ = true;
    signal_loop(self->connection_->loop_);
  }

  static void on_read(pa_stream* stream, std::size_t, void* user) {
    InCallback held;
    auto* self = static_cast<PulseStream*>(user);
    while (pa_stream_readable_size(stream) > 0) {
      const void* data = nullptr;
      std::size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0) return self->error_(self->connection_->last_error());
      if (bytes == 0) return;
      if (data) self->data_(data, bytes / self->sample_bytes_);  // a hole (no data) is dropped
      pa_stream_drop(stream);
    }
  }

  std::shared_ptr<Connection> connection_;
  InputDataCallback data_;
  StreamErrorCallback error_;
  pa_stream* stream_ = nullptr;
  std::size_t sample_bytes_ = 1;  // bytes of one sample
  bool ready_seen_ = false;
};

class PulseDevice final : public AudioInputDevice {
 public:
  PulseDevice(std::shared_ptr<Connection> connection, std::string source)
      : connection_(std::move(connection)), source_(std::move(source)) {}

  Result<InputConfig> default_input_config() override {
    Connection::Lock lock(connection_->loop_);
    struct Query {
      std::optional<pa_sample_spec> spec;
      pa_channel_map map;
      pa_threaded_mainloop* loop;
    } query{std::nullopt, {}, connection_->loop_};
    auto* op = pa_context_get_source_info_by_name(connection_->context_, source_.c_str(),
        [](pa_context*, const pa_source_info* info, int, void* user) {
          InCallback held;
          auto* q = static_cast<Query*>(user);
          if (info) q->spec = info->sample_spec, q->map = info->channel_map;
          signal_loop(q->loop);
        }, &query);
    if (!connection_->finish(op) || !query.spec) return Error{connection_->last_error()};
    if (pa_channel_map_valid(&query.map)) map_ = query.map;
    return config_of(*query.spec);
  }

  Result<std::unique_ptr<AudioInputStream>> build_input_stream(const InputConfig& config, InputDataCallback data,
                                                               StreamErrorCallback error) override {
    auto stream = std::make_unique<PulseStream>(connection_, std::move(data), std::move(error));
    if (auto opened = stream->open(source_, config, map_ ? &*map_ : nullptr); !opened) return Error{opened.error()};
    return std::unique_ptr<AudioInputStream>(std::move(stream));
  }

 private:
  std::shared_ptr<Connection> connection_;
  std::string source_;
  std::optional<pa_channel_map> map_;  // the source's, once its configuration was read
};

std::string default_source_name(Connection& connection) {
  Connection::Lock lock(connection.loop_);
  struct Query {
    std::string name;
    pa_threaded_mainloop* loop;
  } query{{}, connection.loop_};
  auto* op = pa_context_get_server_info(connection.context_, [](pa_context*, const pa_server_info* info, void* user) {
    InCallback held;
    auto* q = static_cast<Query*>(user);
    if (info && info->default_source_name) q->name = info->default_source_name;
    signal_loop(q->loop);
  }, &query);
  return connection.finish(op) ? query.name : std::string();
}

}  // namespace

std::unique_ptr<AudioInputDevice> PulseCapture::default_input_device() {
  auto connection = std::make_shared<Connection>();
  if (!connection->connect(server_)) return nullptr;
  std::string source = default_source_name(*connection);
  if (source.empty()) return nullptr;
  return std::make_unique<PulseDevice>(std::move(connection), std::move(source));
}

}  // namespace oskelt
