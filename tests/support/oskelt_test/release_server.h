#pragma once
// The mirroring tool's release listing and its download, served by a real HTTP server on
// 127.0.0.1 (port chosen by the system). The archive's address redirects once, to where the
// bytes are, as the code-hosting service does.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace oskelt::test {

enum class ServeFault {
  none,
  not_found,  // 404
  slow,       // answers only after slow_ms
  cut_body,   // announces a body and closes the connection halfway through it
};

class ReleaseServer {
 public:
  ReleaseServer();
  ~ReleaseServer();
  ReleaseServer(const ReleaseServer&) = delete;

  std::string url(const std::string& path) const;  // "http://127.0.0.1:PORT" + path
  std::string listing_url() const { return url("/repos/test/scrcpy/releases/tags/v4.1"); }
  std::string archive_url() const { return url("/download/v4.1/archive.tar.gz"); }

  // The listing's body as served.
  void set_listing(std::string body);
  // A listing whose one asset, named for Linux, is this archive with its size (or `size`).
  void publish(std::string archive);
  void publish(std::string archive, const nlohmann::json& size);
  void set_archive(std::string bytes);

  void set_listing_fault(ServeFault fault) { listing_fault_ = fault; }
  void set_archive_fault(ServeFault fault) { archive_fault_ = fault; }
  void set_slow_ms(int ms) { slow_ms_ = ms; }

  int listing_requests() const { return listing_requests_; }
  int archive_requests() const { return archive_requests_; }
  std::string last_user_agent() const;

 private:
  bool wait_or_stop(int ms);

  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<ServeFault> listing_fault_{ServeFault::none}, archive_fault_{ServeFault::none};
  std::atomic<int> slow_ms_{3000};
  std::atomic<int> listing_requests_{0}, archive_requests_{0};

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::string listing_, archive_, user_agent_;
};

// A listing entry of one asset.
nlohmann::json release_asset(const std::string& name, const nlohmann::json& url, const nlohmann::json& size);
// A release listing with these assets and the fields a listing also carries.
std::string release_listing(const std::vector<nlohmann::json>& assets);

}  // namespace oskelt::test
