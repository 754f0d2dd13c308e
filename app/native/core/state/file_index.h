#pragma once
// The in-memory index of the user's files, folders and applications, built whole by
// build_index and swapped into Core::index (a SharedGuarded<FileIndex>); never written to disk.
//
// Storage is compact for up to ~400,000 entries: every folded name lies in one buffer in entry
// order (each followed by a NUL, which no name contains), the other texts in one arena, and the
// per-entry fields in parallel arrays. A name equal to its folded form is stored once. Entries
// share the record of the folder that lists them (its path and name), so a path costs one
// name. Paths are the file system's bytes, names their lossy UTF-8 text (util/path_text.h).
// The large arrays live in pages of their own (PageAllocator): freeing an index gives its memory
// back whole, and a rebuild does not leave the old one's holes behind.
// Not thread-safe by itself: readers and the writer go through Core's lock.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "util/page_allocator.h"

namespace oskelt {

enum class EntryKind : std::uint8_t { file = 0, folder = 1, app = 2 };

// One entry as a plain record.
struct IndexEntry {
  std::string name;
  std::string name_fold;
  std::string path;         // the real bytes
  std::string folder_fold;  // empty for shortcuts and applications
  std::string folder;       // likewise
  std::uint64_t mtime = 0;  // seconds since 1970; 0 before 1970 and for applications
  EntryKind kind = EntryKind::file;

  bool operator==(const IndexEntry&) const = default;
};

// One bit per character of a folded text (letters, digits and the commonest signs their own,
// others hashed, white space none): a text can contain a query only when its mask holds every
// bit of the query's.
std::uint64_t char_bit(char32_t c);
// Likewise one bit (hashed) per pair of characters that follow each other.
std::uint64_t pair_bit(char32_t first, char32_t second);

// How many characters of a folded text fall in each of sixteen groups (the frequent letters,
// digits and signs of names their own, the rest shared), three bits each, saturating at 7, in
// the low bits of a nibble: a text holds a query only when every group counts as many of the
// text's characters as of the query's. The masks tell once from twice; these tell "eeeeeeee"
// from a name with two e's. White space is not counted: no query holds any.
// The unit of character c's group in such counts; 0 for white space.
std::uint64_t count_bit(char32_t c);
// Whether every group of `counts` holds at least as many as in `wanted`, all groups at once:
// the nibbles' top bits stop a borrow from crossing into the next group.
// counts_missing answers the top bits of the groups that fall short (0 when none does), for a
// scan that joins it with other tests without a branch.
inline std::uint64_t counts_missing(std::uint64_t counts, std::uint64_t wanted) {
  constexpr std::uint64_t TOPS = 0x8888888888888888ull;
  return (((counts | TOPS) - wanted) & TOPS) ^ TOPS;
}
inline bool counts_hold(std::uint64_t counts, std::uint64_t wanted) { return counts_missing(counts, wanted) == 0; }

// What a folded name holds, as masks of char_bit and pair_bit: all its characters, its pairs of
// different characters, the characters it holds twice in a row (exactly: hashed, "ee" would seem
// to lie in a third of the names with three e's), the characters that start its words, the
// characters it holds more than once; and the counts of its characters' groups.
struct NameMasks {
  std::uint64_t chars = 0, pairs = 0, doubled = 0, initials = 0, repeated = 0, counts = 0;
};
NameMasks name_masks(std::string_view folded);

class FileIndex {
 public:
  using DirId = std::uint32_t;
  // The folder of applications: no path, no name.
  static constexpr DirId NO_DIR = 0;

  FileIndex();

  // A folder whose listing adds entries: its path as bytes, and its last path component as
  // text (may be empty).
  DirId add_dir(std::string_view path, std::string_view name);
  // `file_name`, the listed bytes, joined to the folder's path gives the entry's path (the
  // folder NO_DIR: the whole path); it differs from `name`, valid UTF-8, for shortcuts and for
  // names that are not UTF-8.
  void add(DirId dir, std::string_view name, std::string_view file_name, std::uint64_t mtime, EntryKind kind);
  // Once the build is done: frees spare capacity, and orders the entries by age and lists each
  // folder's entries for the search.
  void finish();

  std::size_t size() const { return kind_.size(); }
  std::string_view name(std::size_t i) const;
  std::string_view name_fold(std::size_t i) const {
    return {folds_.data() + fold_start_[i], fold_start_[i + 1] - fold_start_[i] - 1};
  }
  std::string path(std::size_t i) const;
  std::string_view folder(std::size_t i) const;
  std::string_view folder_fold(std::size_t i) const;
  std::uint64_t mtime(std::size_t i) const { return mtime_[i]; }
  EntryKind kind(std::size_t i) const { return kind_[i]; }
  // Whether the folded name is all ASCII, so that its bytes are its characters.
  bool ascii(std::size_t i) const { return ascii_[i]; }
  IndexEntry entry(std::size_t i) const;

  // For the search's scan.
  std::string_view folds() const { return folds_; }
  // The applications, and the other entries newest first (empty until finish()), for a search
  // that looks at the entries it could rank best first.
  const std::vector<std::uint32_t>& apps() const { return apps_; }
  std::span<const std::uint32_t> newest_first() const { return newest_first_; }
  std::uint32_t fold_start(std::size_t i) const { return fold_start_[i]; }
  std::uint64_t mask(std::size_t i) const { return mask_[i]; }
  // The masks of every entry's characters, in entry order, for a scan that passes over most.
  const std::uint64_t* char_masks() const { return mask_.data(); }
  // The counts of every entry's character groups, in entry order, likewise.
  const std::uint64_t* char_counts() const { return counts_.data(); }
  // The masks of every entry's pairs of characters, likewise (a copy of those of masks(i), which
  // scoring an entry reads together).
  const std::uint64_t* pair_masks() const { return pairs_.data(); }
  std::uint64_t counts(std::size_t i) const { return counts_[i]; }
  // All the masks of entry i (mask(i) holds its characters alone).
  NameMasks masks(std::size_t i) const {
    const DetailMasks& d = detail_[i];
    return {mask_[i], d.pairs, d.doubled, d.initials, d.repeated, counts_[i]};
  }
  DirId dir(std::size_t i) const { return dir_[i]; }
  std::size_t dir_count() const { return dirs_.size(); }
  // Asks the processor for what scoring entry i surely reads, ahead of its turn: the masks and
  // the place of its name. (Asking for more fills its queues and gets the asks dropped.)
  void prefetch(std::size_t i) const {
    __builtin_prefetch(&detail_[i]);
    __builtin_prefetch(&fold_start_[i]);
  }
  // Likewise for the folded name itself, once its place has come.
  void prefetch_name(std::size_t i) const { __builtin_prefetch(folds_.data() + fold_start_[i]); }
  // The entries (not applications) that folder d lists, in entry order; none until finish().
  std::pair<const std::uint32_t*, const std::uint32_t*> dir_entries(DirId d) const {
    if (dir_first_.empty()) return {nullptr, nullptr};
    return {dir_entries_.data() + dir_first_[d], dir_entries_.data() + dir_first_[d + 1]};
  }
  std::string_view dir_name(DirId d) const { return text(dirs_[d].name); }
  std::string_view dir_fold(DirId d) const { return {text_.data() + dirs_[d].fold, dirs_[d].fold_size}; }
  const NameMasks& dir_masks(DirId d) const { return dirs_[d].masks; }
  // The characters of folder d's folded name (dir_masks(d).chars), in folder order: a search
  // that judges every folder passes over most by these alone.
  std::uint64_t dir_chars(DirId d) const { return dir_chars_[d]; }

  // Bytes held, spare capacity included.
  std::size_t memory_bytes() const;

 private:
  static constexpr std::uint32_t SAME = 0xFFFFFFFF;  // name as folded, or file name as name
  struct Dir {
    std::uint32_t path, name, fold;
    std::uint32_t fold_size;  // a search may read every folder's folded name: no strlen
    NameMasks masks;
  };
  std::uint32_t put_text(std::string_view s);
  std::string_view text(std::uint32_t at) const { return text_.c_str() + at; }

  template <class T>
  using Array = std::vector<T, PageAllocator<T>>;
  using Text = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;

  Text folds_;
  Text text_;  // NUL-terminated texts
  Array<Dir> dirs_;
  Array<std::uint64_t> dir_chars_;
  Array<std::uint32_t> fold_start_;  // one more than entries: where the next would start
  Array<std::uint32_t> name_;        // SAME or an offset into text_
  Array<std::uint32_t> file_name_;   // SAME or an offset into text_
  Array<DirId> dir_;
  Array<std::uint64_t> mtime_;
  Array<EntryKind> kind_;
  Array<bool> ascii_;
  Array<std::uint64_t> mask_;
  Array<std::uint64_t> counts_;  // apart from the other masks: a scan reads them beside mask_
  Array<std::uint64_t> pairs_;   // likewise
  // The masks but for the characters, side by side: scoring an entry reads them together.
  struct DetailMasks {
    std::uint64_t pairs, doubled, initials, repeated;
  };
  Array<DetailMasks> detail_;
  std::vector<std::uint32_t> apps_;
  Array<std::uint32_t> newest_first_;
  // The entries of each folder: those of folder d from dir_first_[d] to dir_first_[d + 1].
  Array<std::uint32_t> dir_entries_, dir_first_;
};

}  // namespace oskelt
