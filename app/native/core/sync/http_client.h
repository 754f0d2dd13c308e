#pragma once
// One blocking HTTP exchange over libcurl, with one time limit over the whole of it
// (connecting, sending, the reply and its body). Only http and https are spoken; redirects are
// followed only when asked (an Authorization header must not travel elsewhere). Callable from
// any thread; call with no lock of Core held.

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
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
  bool follow_redirects = false;  // at most 10, to http or https only
  bool fail_on_error_status = false;  // a status of 400 or above fails before any body is read
  // Set: the body goes here piece by piece as it arrives instead of into `body`; answering
  // false aborts the exchange as a failure.
  std::function<bool(std::string_view)> on_body;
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
