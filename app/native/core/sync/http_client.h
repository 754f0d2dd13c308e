#pragma once
// One blocking HTTP exchange over libcurl, with one time limit over the whole of it
// (connecting, sending, the reply and its body). Only http and https are spoken, redirects are
// not followed (the Authorization header must not travel elsewhere). Callable from any thread;
// call with no lock of Core held.

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace oskelt {

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with POST
  std::chrono::milliseconds limit{15000};
  bool read_body = true;    // false: the exchange ends once the status line and headers are in
  std::stop_token cancel;   // a stop request aborts the exchange as a failure
};

struct HttpResponse {
  long status = 0;  // 0 when no status line arrived
  std::string body;
  // The client's one-line description when the exchange failed; with status set, the failure
  // came while the body was being read.
  std::optional<std::string> failure;
};

HttpResponse http_exchange(const HttpRequest& request);

}  // namespace oskelt
