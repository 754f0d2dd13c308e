#include "sync/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <new>

#include "util/text.h"

namespace oskelt {

namespace {

struct Transfer {
  const HttpRequest* request;
  HttpResponse* response;
  CURL* curl;
  std::optional<std::string> refused;  // why the body was refused, in the user's words
  std::exception_ptr thrown;            // from the caller's on_body; no exception crosses libcurl
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view chunk(data, size * count);
  if (!transfer->request->read_body) return 0;  // ends the exchange; the status is already known
  if (transfer->request->on_body) {
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->response->status);
    try {
      return transfer->request->on_body(chunk, *transfer->response) ? chunk.size() : 0;
    } catch (...) {
      transfer->thrown = std::current_exception();
      return 0;
    }
  }
  std::string& body = transfer->response->body;
  if (chunk.size() > HTTP_BODY_MAX - body.size()) {
    transfer->refused = "la réponse dépasse " + size_text(HTTP_BODY_MAX);
    return 0;
  }
  try {
    body.append(chunk);
  } catch (const std::bad_alloc&) {
    transfer->refused = "mémoire insuffisante pour la réponse";
    return 0;
  }
  return chunk.size();
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  note_header_line({data, size * count}, *static_cast<Transfer*>(user)->response);
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->request->cancel.stop_requested() ? 1 : 0;
}

std::string describe(CURLcode code, const char* detail) {
  std::string text = detail[0] ? detail : curl_easy_strerror(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

// Keeps the Content-Length of the last response only: a redirection's own is dropped.
void note_header_line(std::string_view line, HttpResponse& response) {
  if (line.starts_with("HTTP/")) response.content_length.reset();
  constexpr std::string_view name = "content-length:";
  if (line.size() > name.size() && std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
      })) {
    std::string_view value = line.substr(name.size());
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    response.content_length = std::string(value);
  }
}

std::uint64_t announced_length(const HttpResponse& head) {
  if (!head.content_length) return 0;
  std::string_view text = *head.content_length;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

HttpResponse http_exchange(const HttpRequest& request) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  HttpResponse response;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    response.failure = "cannot start the HTTP client";
    return response;
  }
  curl_slist* headers = nullptr;
  for (const auto& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue pause before large bodies
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);

  CURL* h = curl.get();
  Transfer transfer{&request, &response, h, std::nullopt, nullptr};
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limit.count()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // A streamed body is counted against its Content-Length, so it must arrive as sent.
  if (!request.on_body) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  if (request.follow_redirects) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (request.fail_on_error_status) curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  if (request.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  }

  const CURLcode code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  if (transfer.thrown) std::rethrow_exception(transfer.thrown);
  const bool stopped_on_purpose = code == CURLE_WRITE_ERROR && !request.read_body && response.status != 0;
  if (transfer.refused) {
    response.body.clear();
    response.body.shrink_to_fit();
    response.failure = std::move(transfer.refused);
  } else if (code != CURLE_OK && !stopped_on_purpose) {
    response.failure = describe(code, detail);
  }
  response.cut_short = code == CURLE_PARTIAL_FILE;
  const char* redirect = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) response.redirect = redirect;
  return response;
}

}  // namespace oskelt
