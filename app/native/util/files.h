#pragma once
// Whole-file reads and writes, and the modes of the user's private files. A write goes through
// a temporary file beside the target that replaces it only once complete, so a reader never
// sees half a file; a target that is a symbolic link (a dotfiles setup) is written through to
// the file it names, which is replaced there, and the link stays.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace oskelt {

// shared: a new file gets the usual mode under the umask, a replaced one keeps its mode;
// private_to_user: read and written by its owner alone, whatever the umask.
enum class FileAccess { shared, private_to_user };

std::optional<std::string> read_whole_file(const std::filesystem::path& path);
// Replaces the file's whole content; the error text is the system's.
Result<bool> write_whole_file(const std::filesystem::path& path, std::string_view content,
                              FileAccess access = FileAccess::shared);

// Creates the folder and each missing parent 0700 whatever the umask, as the XDG base directory
// rules ask; folders that exist are left as they are. The error text is the system's.
Result<bool> create_private_folders(const std::filesystem::path& folder);
// The program's own folder: created as above, then its owner's alone. The folder a link leads
// to is judged: another user's folder, or no folder, is refused with a French reason; one of
// this user's loses its group and other bits.
Result<bool> make_private_folder(const std::filesystem::path& folder);
// An existing file loses its group and other bits; a missing one is no failure.
Result<bool> make_private_file(const std::filesystem::path& path);

}  // namespace oskelt
