#include "oskelt_test/sync_server.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "oskelt_test/patient_server.h"

namespace oskelt::test {

using nlohmann::json;

namespace {

// One gzip stream, written piece by piece.
class GzipWriter {
 public:
  explicit GzipWriter(int level) {
    if (deflateInit2(&z_, level, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("sync test server: cannot start zlib");
  }
  ~GzipWriter() { deflateEnd(&z_); }
  GzipWriter(const GzipWriter&) = delete;

  // The compressed bytes that `input` adds; `finish` ends the stream.
  std::string write(std::string_view input, bool finish = false) {
    std::string out, packed(64 << 10, '\0');
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    z_.avail_in = static_cast<uInt>(input.size());
    int rc = Z_OK;
    while (z_.avail_in > 0 || (finish && rc != Z_STREAM_END)) {
      z_.next_out = reinterpret_cast<Bytef*>(packed.data());
      z_.avail_out = static_cast<uInt>(packed.size());
      rc = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("sync test server: zlib failed");
      out.append(packed.data(), packed.size() - z_.avail_out);
    }
    return out;
  }

 private:
  z_stream z_{};
};

}  // namespace

SyncServer::SyncServer(std::string token) : token_(std::move(token)), http_(std::make_unique<httplib::Server>()) {
  wait_for_slow_clients(*http_);
  http_->Get(R"((.*)/api/ping)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string auth = req.get_header_value("Authorization");
    {
      std::lock_guard lock(mutex_);
      ping_authorization_ = auth;
    }
    if (fault_ == SyncFault::redirect) res.set_redirect(url() + "/moved" + req.path);
    else if (fault_ == SyncFault::not_found) res.status = 404;
    else if (fault_ == SyncFault::server_error) res.status = 500;
    else if (auth != "Bearer " + token_) res.status = 401;
    else res.set_content("pong", "text/plain");
  });
  http_->Post(R"((.*)/api/sync)", [this](const httplib::Request& req, httplib::Response& res) {
    const Reply reply = handle_sync(req.path, req.get_header_value("Authorization"), req.body);
    res.status = reply.status;
    if (fault_ == SyncFault::redirect) {
      res.set_redirect(url() + "/moved" + req.path);
    } else if (fault_ == SyncFault::endless_body || fault_ == SyncFault::gzip_bomb) {
      stream_blanks(res, fault_ == SyncFault::gzip_bomb);
    } else if (reply.cut) {
      // Half of the announced body, then the connection closes.
      const std::size_t announced = reply.body.size() * 2;
      res.set_content_provider(announced, "application/json",
                               [body = reply.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) sink.write(body.data(), body.size());
                                 return offset == 0;
                               });
    } else if (reply.prepared) {
      // A type the HTTP library does not compress on its own: the bytes go as prepared.
      const bool gzip = req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
      if (gzip) res.set_header("Content-Encoding", "gzip");
      res.set_content(gzip ? reply.prepared->gzip : reply.prepared->plain, "application/octet-stream");
    } else if (reply.status != 204) {
      res.set_content(reply.body, "application/json");
    }
  });
  port_ = http_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("sync test server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  // stop() is ignored until the server runs, so a quick stop could otherwise hang the join.
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SyncServer::~SyncServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  http_->stop();
  thread_.join();
}

std::string SyncServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void SyncServer::on_sync(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void SyncServer::stream_blanks(httplib::Response& res, bool gzip) {
  streamed_bytes_ = decoded_bytes_ = 0;
  // No content type that the HTTP library would compress on its own: the bytes go as written.
  if (gzip) res.set_header("Content-Encoding", "gzip");
  auto deflater = gzip ? std::make_shared<GzipWriter>(Z_BEST_SPEED) : nullptr;
  res.set_chunked_content_provider("application/octet-stream", [this, deflater](std::size_t, httplib::DataSink& sink) {
    static const std::string blanks(1 << 20, ' ');
    const std::string out = deflater ? deflater->write(blanks) : blanks;
    decoded_bytes_ += blanks.size();
    streamed_bytes_ += out.size();
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
    }
    return out.empty() || sink.write(out.data(), out.size());
  });
}

bool SyncServer::wait_or_stop(int ms) {
  std::unique_lock lock(mutex_);
  return !stopping_cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

bool SyncServer::accept(const json& item) {
  if (!item.is_object() || !item.contains("kind") || !item.contains("id") || !item.contains("updated_at") ||
      !item["kind"].is_string() || !item["id"].is_string() || !item["updated_at"].is_number_integer())
    return false;
  auto key = std::make_pair(item["kind"].get<std::string>(), item["id"].get<std::string>());
  auto it = items_.find(key);
  if (it != items_.end() && it->second.item["updated_at"].get<std::int64_t>() >= item["updated_at"].get<std::int64_t>())
    return true;  // the newer copy stays
  items_[key] = Stored{item, ++seq_};
  return true;
}

std::string SyncServer::reply_text(std::int64_t since) const {
  std::vector<const Stored*> changed;
  for (const auto& [key, stored] : items_)
    if (stored.seq > since) changed.push_back(&stored);
  std::sort(changed.begin(), changed.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
  json answer = {{"cursor", seq_}, {"items", json::array()}};
  for (const auto* stored : changed) answer["items"].push_back(stored->item);
  return answer.dump();
}

SyncServer::Reply SyncServer::handle_sync(const std::string& path, const std::string& auth, const std::string& body) {
  ++sync_requests_;
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    bodies_.push_back(body);
    authorizations_.push_back(auth);
    paths_.push_back(path);
    hook = hook_;
  }
  if (hook) hook();

  Reply reply;
  switch (fault_.load()) {
    case SyncFault::unauthorized: reply.status = 401; return reply;
    case SyncFault::not_found: reply.status = 404; reply.body = "not found"; return reply;
    case SyncFault::server_error: reply.status = 500; reply.body = "boom"; return reply;
    case SyncFault::no_content: reply.status = 204; return reply;
    case SyncFault::not_json: reply.body = "<html>maintenance</html>"; return reply;
    case SyncFault::fractional_cursor: reply.body = R"({"cursor":1.5,"items":[]})"; return reply;
    case SyncFault::endless_body: case SyncFault::gzip_bomb: case SyncFault::redirect: return reply;
    case SyncFault::deep_nesting: reply.body = std::string(16'000, '[') + std::string(16'000, ']'); return reply;
    case SyncFault::slow: if (!wait_or_stop(slow_ms_)) return reply; break;
    default: break;
  }
  if (auth != "Bearer " + token_) {
    reply.status = 401;
    return reply;
  }
  const json request = json::parse(body, nullptr, false);
  if (!request.is_object() || !request.contains("cursor") || !request["cursor"].is_number_integer() ||
      !request.contains("items") || !request["items"].is_array()) {
    reply.status = 400;
    return reply;
  }
  const auto since = request["cursor"].get<std::int64_t>();
  {
    std::lock_guard lock(mutex_);
    for (const auto& item : request["items"])
      if (!accept(item)) {
        reply.status = 400;
        return reply;
      }
    if (prepared_ && fault_ == SyncFault::none && request["items"].empty() && prepared_->since == since &&
        prepared_->seq == seq_)
      reply.prepared = prepared_;
    else
      reply.body = reply_text(since);
  }
  if (fault_ == SyncFault::trailing_data) reply.body += " {}";
  reply.cut = fault_ == SyncFault::cut_body;
  return reply;
}

void SyncServer::prepare_reply(std::int64_t since) {
  std::lock_guard lock(mutex_);
  auto prepared = std::make_shared<Prepared>();
  prepared->since = since;
  prepared->seq = seq_;
  prepared->plain = reply_text(since);
  prepared->gzip = GzipWriter(Z_DEFAULT_COMPRESSION).write(prepared->plain, true);
  prepared_ = std::move(prepared);
}

std::vector<std::string> SyncServer::bodies() const {
  std::lock_guard lock(mutex_);
  return bodies_;
}

std::vector<std::string> SyncServer::authorizations() const {
  std::lock_guard lock(mutex_);
  return authorizations_;
}

std::vector<std::string> SyncServer::paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

std::string SyncServer::last_ping_authorization() const {
  std::lock_guard lock(mutex_);
  return ping_authorization_;
}

json SyncServer::item(const std::string& kind, const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find({kind, id});
  return it == items_.end() ? json() : it->second.item;
}

std::int64_t SyncServer::cursor() const {
  std::lock_guard lock(mutex_);
  return seq_;
}

void SyncServer::put(const json& item) {
  std::lock_guard lock(mutex_);
  accept(item);
}

}  // namespace oskelt::test
