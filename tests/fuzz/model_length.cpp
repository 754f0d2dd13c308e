// What the program reads itself of a speech model download: the header lines and the length
// they announce (the file's own bytes go to whisper.cpp unread). An announced length is the
// header's digits exactly.

#include "fuzz.h"
#include "sync/http_client.h"

using namespace oskelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::text_of(data, size);
  HttpResponse head;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    note_header_line(line, head);
  }
  const std::uint64_t length = announced_length(head);
  if (length == 0) return 0;
  std::string_view digits = *head.content_length;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  FUZZ_CHECK(std::to_string(length) == digits);
  return 0;
}
