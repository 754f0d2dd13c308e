#pragma once
// Writes a note, as the page has put it together, to Documents/Oskelt/<safe title>.txt: UTF-8,
// LF turned into CR LF, the whole file replaced. The title cannot reach outside that folder:
// separators, control characters and the other forbidden characters become "_", and a name of
// dots alone becomes "Note". Leading dots go (no hidden file), and a long title is cut between
// two characters so that the name fits the file system's limit, and then ends with a short digest
// of the whole title, so that two titles cut to the same start keep two files. An existing file
// is replaced with its mode kept. Takes no lock of Core.

#include <string>
#include <string_view>

#include "platform/user_dirs.h"
#include "util/result.h"

namespace oskelt {

inline constexpr std::u32string_view EXPORT_FORBIDDEN_CHARS = U"<>:\"/\\|?*";
// The longest file name, in bytes, that Linux file systems take.
inline constexpr std::size_t EXPORT_NAME_MAX_BYTES = 255;
// Hexadecimal digits of the title's SHA-256 that end a cut name.
inline constexpr std::size_t EXPORT_DIGEST_CHARS = 8;

// The file name for a title, ".txt" included.
std::string export_file_name(std::string_view title);
// Every LF becomes CR LF; nothing else changes.
std::string to_crlf(std::string_view content);

// The full path of the written file, or the path facility's or the system's error text.
Result<std::string> export_note(UserDirs& dirs, std::string_view title, std::string_view content);

}  // namespace oskelt
