#pragma once
// The mirroring tools' release archive, held whole in memory, unpacked into a folder. Entries
// lose the release's top folder; names that could reach outside the folder, symbolic and hard
// links (which could point outside it), and every other entry that is neither a regular file
// nor a folder are skipped. Files take the archive's permission bits
// under the umask, never writable by group or others.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace oskelt {

// No root, and no ".." that climbs above the start ("." components count for nothing).
bool is_safe_relative_path(std::string_view name);

// Where an entry lands below the folder: its name without the first component, or nothing
// when the name is unsafe or nothing is left.
std::optional<std::filesystem::path> entry_target(std::string_view name);

// A failure to open the archive becomes "Archive invalide : " and the reader's text.
Result<bool> map_archive_error(Result<bool> opened);

// Far above the real release's few tens of megabytes: a small archive that unpacks to gigabytes
// stops here.
inline constexpr std::size_t TOOLS_UNPACKED_MAX = std::size_t{256} << 20;

// Unpacks a tar.gz or zip archive into `folder`, which exists, and flushes what it wrote (files
// and folders) to the disk. Fails with the reader's text when an entry cannot be read, with the
// system's text when one cannot be written, and with a French text once the files' content
// passes `max_unpacked` bytes; what was written stays.
Result<bool> unpack_tools_archive(std::string_view archive, const std::filesystem::path& folder,
                                  std::size_t max_unpacked = TOOLS_UNPACKED_MAX);

}  // namespace oskelt
