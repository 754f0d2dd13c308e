#include "sync/server_address.h"

#include <mutex>

#include "util/text.h"

#ifndef OSKELT_DEFAULT_SERVER
#error "OSKELT_DEFAULT_SERVER must be defined by the build"
#endif

namespace oskelt {

namespace {

std::mutex default_mutex;
std::string& default_slot() {
  static std::string url = OSKELT_DEFAULT_SERVER;
  return url;
}

}  // namespace

std::string default_server_url() {
  std::lock_guard lock(default_mutex);
  return default_slot();
}

void override_default_server(std::string url) {
  std::lock_guard lock(default_mutex);
  default_slot() = std::move(url);
}

std::string server_url_for(std::string_view mode, std::string_view url) {
  if (mode != "custom") return default_server_url();
  std::string address = trim_unicode_space(url);
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string effective_server_url(const Settings& settings) {
  return server_url_for(settings.server_mode, settings.server_url);
}

std::string replace_with_default_server_label(std::string_view text, std::string_view address) {
  if (address.empty()) return std::string(text);
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(address, from)) != std::string_view::npos; from = at + address.size()) {
    out.append(text.substr(from, at - from));
    out.append(DEFAULT_SERVER_LABEL);
  }
  out.append(text.substr(from));
  return out;
}

std::string mask_default_server(std::string_view text) {
  const std::string address = default_server_url();
  std::string masked = replace_with_default_server_label(text, address);
  constexpr std::string_view SCHEME = "https://";
  if (address.starts_with(SCHEME))
    masked = replace_with_default_server_label(masked, std::string_view(address).substr(SCHEME.size()));
  return masked;
}

}  // namespace oskelt
