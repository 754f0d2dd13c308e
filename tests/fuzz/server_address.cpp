// The server address rules: a custom address is the user's text trimmed, without trailing
// "/"; a masked message never shows the built-in address.

#include "fuzz.h"
#include "sync/server_address.h"
#include "util/text.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::text_of(data, size);
  const std::string_view mode = fuzz::take_field(rest);
  const std::string_view url = fuzz::take_field(rest);
  const std::string_view message = rest;

  const std::string address = server_url_for(mode, url);
  if (mode != "custom") {
    FUZZ_CHECK(address == default_server_url());
  } else if (is_valid_utf8(url)) {
    FUZZ_CHECK(url.find(address) != std::string_view::npos);
    FUZZ_CHECK(!address.ends_with('/'));
    const std::u32string chars = utf8_to_u32(address);
    FUZZ_CHECK(chars.empty() || !is_unicode_space(chars.front()));
  }

  const std::string masked = mask_default_server(message);
  const std::string builtin = default_server_url();
  FUZZ_CHECK(masked.find(builtin) == std::string::npos);
  FUZZ_CHECK(masked.find(builtin.substr(std::string_view("https://").size())) == std::string::npos);
  return 0;
}
