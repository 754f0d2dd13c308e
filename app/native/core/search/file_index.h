#pragma once
// The in-memory index of the user's folders and applications, replaced whole by each build.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oskelt {

enum class EntryKind { file, folder, app };

struct IndexEntry {
  std::string name;
  std::string folded_name;
  std::string path;
  std::string folded_folder;
  std::string folder;
  std::int64_t mtime = 0;  // seconds since 1970
  EntryKind kind = EntryKind::file;
};

struct FileIndex {
  std::vector<IndexEntry> entries;
  std::size_t size() const { return entries.size(); }
};

}  // namespace oskelt
