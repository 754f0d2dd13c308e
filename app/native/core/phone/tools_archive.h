#pragma once
// The mirroring tools' release archive, held whole in memory, unpacked into a folder. Entries
// lose the release's top folder; names that could reach outside the folder, and symbolic and
// hard links (which could point outside it), are skipped.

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

// Unpacks a tar.gz or zip archive into `folder`, which exists. Fails with the reader's text
// when an entry cannot be read and with the system's text when one cannot be written; what
// was written stays.
Result<bool> unpack_tools_archive(std::string_view archive, const std::filesystem::path& folder);

}  // namespace oskelt
