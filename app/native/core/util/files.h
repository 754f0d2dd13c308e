#pragma once
// Whole-file reads and writes. A write goes through a temporary file beside the target that
// replaces it only once complete, so a reader never sees half a file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace oskelt {

std::optional<std::string> read_whole_file(const std::filesystem::path& path);
// Replaces the file's whole content; the error text is the system's.
Result<bool> write_whole_file(const std::filesystem::path& path, std::string_view content);

}  // namespace oskelt
