#include "export/note_export.h"

#include <system_error>

#include "util/files.h"
#include "util/text.h"

namespace oskelt {

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool only_dots_and_blanks(std::u32string_view name) {
  for (char32_t c : name)
    if (c != U'.' && !is_unicode_space(c)) return false;
  return true;
}

}  // namespace

std::string export_file_name(std::string_view title) {
  std::u32string name = utf8_to_u32(title);
  for (char32_t& c : name)
    if (is_control(c) || EXPORT_FORBIDDEN_CHARS.find(c) != std::u32string_view::npos) c = U'_';
  // A title of dots and blanks alone gives "Note", also when they alternate (". .").
  if (only_dots_and_blanks(name)) return "Note.txt";
  std::string trimmed = trim_unicode_space(u32_to_utf8(name));
  while (!trimmed.empty() && trimmed.back() == '.') trimmed.pop_back();
  return trimmed + ".txt";
}

std::string to_crlf(std::string_view content) {
  std::string out;
  out.reserve(content.size() + content.size() / 16);
  for (char c : content) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

Result<std::string> export_note(UserDirs& dirs, std::string_view title, std::string_view content) {
  auto documents = dirs.documents_dir();
  if (!documents) return Error{documents.error()};
  const std::filesystem::path folder = *documents / "Oskelt";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{error.message()};
  const std::filesystem::path path = folder / export_file_name(title);
  if (auto written = write_whole_file(path, to_crlf(content)); !written) return Error{written.error()};
  // A path with bytes that are not UTF-8 is shown with U+FFFD in their place.
  return u32_to_utf8(utf8_to_u32(path.string()));
}

}  // namespace oskelt
