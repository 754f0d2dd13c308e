#include "export/note_export.h"

#include <system_error>

#include "util/files.h"
#include "util/sha256.h"
#include "util/text.h"

namespace oskelt {

namespace {

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool only_dots_and_blanks(std::u32string_view name) {
  for (char32_t c : name)
    if (c != U'.' && !is_unicode_space(c)) return false;
  return true;
}

// Blanks at the end go first, then dots: "fin ." keeps its blank.
void trim_end(std::string& name) {
  name = trim_unicode_space(name);
  while (!name.empty() && name.back() == '.') name.pop_back();
}

// The longest start of the name, cut between two characters, that fits in `bytes`.
std::string cut_to_bytes(const std::string& name, std::size_t bytes) {
  if (name.size() <= bytes) return name;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

std::string export_file_name(std::string_view title) {
  std::u32string name = utf8_to_u32(title);
  for (char32_t& c : name)
    if (is_control(c) || EXPORT_FORBIDDEN_CHARS.find(c) != std::u32string_view::npos) c = U'_';
  // A title of dots and blanks alone gives "Note", also when they alternate (". .").
  if (only_dots_and_blanks(name)) return "Note.txt";
  // No leading dot: the file would be hidden.
  std::size_t first = 0;
  while (name[first] == U'.' || is_unicode_space(name[first])) ++first;
  std::string safe = u32_to_utf8(std::u32string_view(name).substr(first));
  trim_end(safe);
  constexpr std::string_view EXTENSION = ".txt";
  if (safe.size() > EXPORT_NAME_MAX_BYTES - EXTENSION.size()) {
    // Titles that differ only past the cut must not share a file: the cut name ends with a short
    // digest of the whole title.
    const std::string digest = " " + sha256_hex(title).substr(0, EXPORT_DIGEST_CHARS);
    safe = cut_to_bytes(safe, EXPORT_NAME_MAX_BYTES - EXTENSION.size() - digest.size());
    // Whatever blanks and dots the cut left at the end go, in any order.
    for (std::size_t before = 0; before != safe.size();) {
      before = safe.size();
      trim_end(safe);
    }
    safe += digest;
  }
  return safe + std::string(EXTENSION);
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
  if (auto made = create_private_folders(folder); !made) return Error{made.error()};
  const std::filesystem::path path = folder / export_file_name(title);
  if (auto written = write_whole_file(path, to_crlf(content)); !written) return Error{written.error()};
  // A path with bytes that are not UTF-8 is shown with U+FFFD in their place.
  return u32_to_utf8(utf8_to_u32(path.string()));
}

}  // namespace oskelt
