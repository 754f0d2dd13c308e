#include "oskelt_test/release_server.h"

#include <httplib.h>

#include <stdexcept>

#include "oskelt_test/patient_server.h"
#include "oskelt_test/release_archive.h"

namespace oskelt::test {

namespace {

// Serves `body` as a handler of this server would, with the fault applied.
void serve(httplib::Response& res, ServeFault fault, const std::string& body, const std::string& type) {
  if (fault == ServeFault::not_found) {
    res.status = 404;
    res.set_content("{\"message\":\"Not Found\"}", "application/json");
  } else if (fault == ServeFault::cut_body) {
    res.set_content_provider(body.size() * 2 + 2, type, [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset == 0) sink.write(body.data(), body.size());
      return offset == 0;
    });
  } else {
    res.set_content(body, type);
  }
}

}  // namespace

ReleaseServer::ReleaseServer() : http_(std::make_unique<httplib::Server>()) {
  wait_for_slow_clients(*http_);
  http_->Get("/repos/test/scrcpy/releases/tags/v4.1", [this](const httplib::Request& req, httplib::Response& res) {
    ++listing_requests_;
    std::string body;
    {
      std::lock_guard lock(mutex_);
      user_agent_ = req.get_header_value("User-Agent");
      body = listing_;
    }
    if (listing_fault_ == ServeFault::slow && !wait_or_stop(slow_ms_)) return;
    serve(res, listing_fault_, body, "application/json");
  });
  http_->Get("/download/v4.1/archive.tar.gz", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/objects/archive");
  });
  http_->Get("/objects/archive", [this](const httplib::Request&, httplib::Response& res) {
    ++archive_requests_;
    std::string body;
    {
      std::lock_guard lock(mutex_);
      body = archive_;
    }
    if (archive_fault_ == ServeFault::slow && !wait_or_stop(slow_ms_)) return;
    serve(res, archive_fault_, body, "application/octet-stream");
  });
  port_ = http_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("release test server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { http_->listen_after_bind(); });
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ReleaseServer::~ReleaseServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  http_->stop();
  thread_.join();
}

std::string ReleaseServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void ReleaseServer::set_listing(std::string body) {
  std::lock_guard lock(mutex_);
  listing_ = std::move(body);
}

void ReleaseServer::publish(std::string archive) {
  const auto size = archive.size();
  publish(std::move(archive), size);
}

void ReleaseServer::publish(std::string archive, const nlohmann::json& size) {
  set_listing(release_listing({release_asset(std::string(RELEASE_TOP) + ".tar.gz", archive_url(), size)}));
  set_archive(std::move(archive));
}

void ReleaseServer::set_archive(std::string bytes) {
  std::lock_guard lock(mutex_);
  archive_ = std::move(bytes);
}

std::string ReleaseServer::last_user_agent() const {
  std::lock_guard lock(mutex_);
  return user_agent_;
}

bool ReleaseServer::wait_or_stop(int ms) {
  std::unique_lock lock(mutex_);
  return !stopping_cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

nlohmann::json release_asset(const std::string& name, const nlohmann::json& url, const nlohmann::json& size) {
  nlohmann::json asset{{"name", name}, {"content_type", "application/gzip"}, {"state", "uploaded"}};
  if (!url.is_null()) asset["browser_download_url"] = url;
  if (!size.is_null()) asset["size"] = size;
  return asset;
}

std::string release_listing(const std::vector<nlohmann::json>& assets) {
  return nlohmann::json{{"tag_name", "v4.1"}, {"name", "scrcpy 4.1"}, {"draft", false}, {"assets", nlohmann::json(assets)}}.dump(2);
}

}  // namespace oskelt::test
