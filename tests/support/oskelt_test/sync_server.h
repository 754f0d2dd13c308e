#pragma once
// A synchronisation server for tests: a real HTTP server on 127.0.0.1 (port chosen by the
// system) with "/api/ping" and "/api/sync" under any path prefix, a bearer token, a cursor that
// is a change sequence, last-writer-wins by updated_at per (kind, id), and replies carrying
// every item changed since the client's cursor (its own included). A fault mode makes the sync
// requests fail in one chosen way without touching the server's items.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
struct Response;
}

namespace oskelt::test {

enum class SyncFault {
  none,
  unauthorized,       // 401
  not_found,          // 404
  server_error,       // 500
  no_content,         // 204 without a body
  not_json,           // 200 with an HTML page
  trailing_data,      // a valid reply followed by more text
  fractional_cursor,  // {"cursor": 1.5, ...}
  slow,               // answers only after slow_ms
  cut_body,           // announces a body and closes the connection halfway through it
  deep_nesting,       // 200 with 16,000 nested arrays, 32 KB that a naive reader turns into gigabytes
  endless_body,       // 200 without a length, blanks streamed until the client hangs up
  gzip_bomb,          // 200, a gzip body of blanks a thousand times smaller than what it decodes to
  redirect,           // 302 to the same path under "/moved" (ping and sync alike)
};

class SyncServer {
 public:
  explicit SyncServer(std::string token = "jeton-test");
  ~SyncServer();
  SyncServer(const SyncServer&) = delete;

  std::string url() const;  // "http://127.0.0.1:PORT", no trailing "/"

  void set_fault(SyncFault fault) { fault_ = fault; }
  void set_slow_ms(int ms) { slow_ms_ = ms; }
  // Runs inside each sync request, after the request is read and before anything is answered.
  void on_sync(std::function<void()> hook);

  int sync_requests() const { return sync_requests_; }
  // Bytes an endless_body or gzip_bomb reply put on the wire, and what they decode to.
  std::uint64_t streamed_bytes() const { return streamed_bytes_; }
  std::uint64_t decoded_bytes() const { return decoded_bytes_; }
  // The raw bodies, authorization headers and paths of the sync requests, oldest first.
  std::vector<std::string> bodies() const;
  std::vector<std::string> authorizations() const;
  std::vector<std::string> paths() const;
  std::string last_ping_authorization() const;

  // The server's copy of an item in the wire form, or null.
  nlohmann::json item(const std::string& kind, const std::string& id) const;
  std::int64_t cursor() const;
  // Stores an item as if another device had sent it.
  void put(const nlohmann::json& item);
  // Encodes now the reply to a request with this cursor and no items, and gzip-compresses it;
  // such a request, while the server's items stay as they are, gets these bytes as they are
  // (compressed when the client accepts gzip). A benchmark then times the client, not the server.
  void prepare_reply(std::int64_t since);

 private:
  struct Stored {
    nlohmann::json item;
    std::int64_t seq = 0;
  };
  struct Prepared {
    std::int64_t since = 0, seq = 0;
    std::string plain, gzip;
  };
  // What handle_sync answers; `prepared` when the reply is the one prepare_reply made.
  struct Reply {
    int status = 200;
    std::string body;
    bool cut = false;
    std::shared_ptr<const Prepared> prepared;
  };
  Reply handle_sync(const std::string& path, const std::string& auth, const std::string& body);
  std::string reply_text(std::int64_t since) const;  // with mutex_ held
  bool accept(const nlohmann::json& item);  // with mutex_ held
  void stream_blanks(httplib::Response& res, bool gzip);
  bool wait_or_stop(int ms);

  std::string token_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<SyncFault> fault_{SyncFault::none};
  std::atomic<int> slow_ms_{3000};
  std::atomic<int> sync_requests_{0};
  std::atomic<std::uint64_t> streamed_bytes_{0}, decoded_bytes_{0};

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::function<void()> hook_;
  std::map<std::pair<std::string, std::string>, Stored> items_;
  std::int64_t seq_ = 0;
  std::shared_ptr<const Prepared> prepared_;
  std::vector<std::string> bodies_, authorizations_, paths_;
  std::string ping_authorization_;
};

}  // namespace oskelt::test
