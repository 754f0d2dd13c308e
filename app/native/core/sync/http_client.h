#pragma once
// One blocking HTTP exchange over libcurl, with one time limit over the whole of it
// (connecting, sending, the reply and its body). Only http and https are spoken; redirects are
// followed only where asked (never with an Authorization header, which must not travel
// elsewhere). A body collected in the response is capped, after decoding, at HTTP_BODY_MAX.
// Callable from any thread; call with no lock of Core held.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace oskelt {

// Far above any real reply (a full sync batch is a few megabytes), so that a server streaming
// without end, or a small compressed body that decodes to gigabytes, cannot take the memory.
inline constexpr std::size_t HTTP_BODY_MAX = std::size_t{64} << 20;

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // sent with POST
  std::chrono::milliseconds limit{15000};
  bool read_body = true;    // false: the exchange ends once the status line and headers are in
  std::stop_token cancel;   // a stop request aborts the exchange as a failure
  bool follow_redirects = false;
  bool fail_on_error_status = false;  // a status of 400 or more fails before any body is read
  // When set, the body comes here chunk by chunk instead of into the response; false aborts the
  // exchange. `head` holds the final response's status and Content-Length by then. An exception
  // it throws ends the exchange and is thrown again by http_exchange once the transfer is freed.
  std::function<bool(std::string_view chunk, const struct HttpResponse& head)> on_body;
};

struct HttpResponse {
  long status = 0;  // 0 when no status line arrived
  std::string body;
  std::optional<std::string> content_length;  // the final response's "Content-Length", as sent
  // The client's one-line description when the exchange failed; with status set, the failure
  // came while the body was being read (a body past HTTP_BODY_MAX among them).
  std::optional<std::string> failure;
  bool cut_short = false;  // the failure: the connection closed before the announced body length
  std::optional<std::string> redirect;  // where a redirection that was not followed points
};

HttpResponse http_exchange(const HttpRequest& request);

// One header line as received ("Name: value" with its line end, or a status line).
void note_header_line(std::string_view line, HttpResponse& response);
// The final response's Content-Length: unsigned decimal digits with an optional leading "+";
// missing or anything else counts as unknown (0).
std::uint64_t announced_length(const HttpResponse& head);

}  // namespace oskelt
