#include "state/file_index.h"

#include <algorithm>
#include <array>

#include "fold/fold.h"
#include "fold/utf8.h"
#include "util/text.h"

namespace oskelt {

std::uint64_t char_bit(char32_t c) {
  if (c >= 'a' && c <= 'z') return 1ull << (c - 'a');
  if (c >= '0' && c <= '9') return 1ull << (26 + c - '0');
  // The signs names hold most have bits of their own: a query of signs then passes over the
  // names that hold only others. The other characters share the last bits, and white space,
  // which no query holds, has none.
  static constexpr std::string_view OWN_SIGNS = "._-()[]+,&'#!@";
  static_assert(36 + OWN_SIGNS.size() < 64);
  const std::size_t sign = c < 128 ? OWN_SIGNS.find(static_cast<char>(c)) : std::string_view::npos;
  if (sign != std::string_view::npos) return 1ull << (36 + sign);
  if (is_unicode_space(c)) return 0;
  constexpr std::size_t SHARED_FROM = 36 + OWN_SIGNS.size();
  return 1ull << (SHARED_FROM + ((c * 2654435761u) >> 16) % (64 - SHARED_FROM));
}

std::uint64_t pair_bit(char32_t first, char32_t second) {
  return 1ull << (((first * 31 + second) * 2654435761u) >> 26);
}

std::uint64_t count_bit(char32_t c) {
  // The groups by how often names hold their characters: e a i o s r t n, 0 1 2, ".", "_" and
  // "-", six more letters, the other letters, and the rest.
  static constexpr auto GROUPS = [] {
    std::array<std::uint8_t, 128> groups{};
    groups.fill(15);
    for (char c = 'a'; c <= 'z'; ++c) groups[static_cast<unsigned char>(c)] = 14;
    const std::string_view own = "eaiosrtn012.";
    for (std::size_t g = 0; g < own.size(); ++g) groups[static_cast<unsigned char>(own[g])] = static_cast<std::uint8_t>(g);
    groups['_'] = groups['-'] = 12;
    for (const char c : std::string_view("lucdmp")) groups[static_cast<unsigned char>(c)] = 13;
    return groups;
  }();
  if (is_unicode_space(c)) return 0;
  return 1ull << (4 * (c < 128 ? GROUPS[c] : 15));
}

NameMasks name_masks(std::string_view folded) {
  NameMasks m;
  bool at_word_start = true;
  char32_t previous = 0;
  for (std::size_t i = 0, k = 0; i < folded.size(); ++k) {
    const char32_t c = next_utf8_char(folded, i);
    if (m.chars & char_bit(c)) m.repeated |= char_bit(c);
    if (const std::uint64_t unit = count_bit(c); (m.counts & 7 * unit) != 7 * unit) m.counts += unit;
    m.chars |= char_bit(c);
    if (k > 0 && previous == c) m.doubled |= char_bit(c);
    else if (k > 0) m.pairs |= pair_bit(previous, c);
    if (at_word_start) m.initials |= char_bit(c);
    at_word_start = is_separator(c);
    previous = c;
  }
  return m;
}

FileIndex::FileIndex() {
  fold_start_.push_back(0);
  const std::uint32_t empty = put_text("");
  dirs_.push_back({empty, empty, empty, 0, {}});
  dir_chars_.push_back(0);
}

std::uint32_t FileIndex::put_text(std::string_view s) {
  const auto at = static_cast<std::uint32_t>(text_.size());
  text_.append(s);
  text_.push_back('\0');
  return at;
}

FileIndex::DirId FileIndex::add_dir(std::string_view path, std::string_view name) {
  const std::string fold = fold_chars(name);
  const NameMasks masks = name_masks(fold);
  dirs_.push_back({put_text(path), put_text(name), put_text(fold), static_cast<std::uint32_t>(fold.size()), masks});
  dir_chars_.push_back(masks.chars);
  return static_cast<DirId>(dirs_.size() - 1);
}

void FileIndex::add(DirId dir, std::string_view name, std::string_view file_name, std::uint64_t mtime,
                    EntryKind kind) {
  const std::string fold = fold_chars(name);
  const NameMasks m = name_masks(fold);
  name_.push_back(fold == name ? SAME : put_text(name));
  file_name_.push_back(file_name == name ? SAME : put_text(file_name));
  folds_.append(fold);
  folds_.push_back('\0');
  fold_start_.push_back(static_cast<std::uint32_t>(folds_.size()));
  dir_.push_back(dir);
  mtime_.push_back(mtime);
  if (kind == EntryKind::app) apps_.push_back(static_cast<std::uint32_t>(kind_.size()));
  newest_first_.clear();
  dir_first_.clear();
  kind_.push_back(kind);
  ascii_.push_back(std::none_of(fold.begin(), fold.end(), [](char b) { return b & 0x80; }));
  mask_.push_back(m.chars);
  counts_.push_back(m.counts);
  pairs_.push_back(m.pairs);
  detail_.push_back({m.pairs, m.doubled, m.initials, m.repeated});
}

void FileIndex::finish() {
  newest_first_.clear();
  for (std::size_t i = 0; i < size(); ++i)
    if (kind_[i] != EntryKind::app) newest_first_.push_back(static_cast<std::uint32_t>(i));
  std::stable_sort(newest_first_.begin(), newest_first_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return mtime_[a] > mtime_[b]; });
  // The folders' listings by counting: how many entries each lists, where each starts, then
  // the entries in order.
  dir_first_.assign(dirs_.size() + 1, 0);
  for (std::size_t i = 0; i < size(); ++i)
    if (kind_[i] != EntryKind::app) ++dir_first_[dir_[i] + 1];
  for (std::size_t d = 0; d < dirs_.size(); ++d) dir_first_[d + 1] += dir_first_[d];
  dir_entries_.resize(dir_first_.back());
  std::vector<std::uint32_t> filled(dir_first_.begin(), dir_first_.end() - 1);
  for (std::size_t i = 0; i < size(); ++i)
    if (kind_[i] != EntryKind::app) dir_entries_[filled[dir_[i]]++] = static_cast<std::uint32_t>(i);
  folds_.shrink_to_fit();
  text_.shrink_to_fit();
  dirs_.shrink_to_fit();
  dir_chars_.shrink_to_fit();
  for (auto* v : {&fold_start_, &name_, &file_name_, &dir_}) v->shrink_to_fit();
  mtime_.shrink_to_fit();
  kind_.shrink_to_fit();
  ascii_.shrink_to_fit();
  mask_.shrink_to_fit();
  counts_.shrink_to_fit();
  pairs_.shrink_to_fit();
  detail_.shrink_to_fit();
  apps_.shrink_to_fit();
}

std::string_view FileIndex::name(std::size_t i) const {
  return name_[i] == SAME ? name_fold(i) : text(name_[i]);
}

std::string FileIndex::path(std::size_t i) const {
  const std::string_view file_name = file_name_[i] == SAME ? name(i) : text(file_name_[i]);
  const std::string_view dir_path = text(dirs_[dir_[i]].path);
  if (dir_path.empty()) return std::string(file_name);
  std::string out(dir_path);
  if (out.back() != '/') out.push_back('/');
  return out.append(file_name);
}

std::string_view FileIndex::folder(std::size_t i) const {
  return kind_[i] == EntryKind::app ? std::string_view() : dir_name(dir_[i]);
}

std::string_view FileIndex::folder_fold(std::size_t i) const {
  return kind_[i] == EntryKind::app ? std::string_view() : dir_fold(dir_[i]);
}

IndexEntry FileIndex::entry(std::size_t i) const {
  return {std::string(name(i)),   std::string(name_fold(i)), path(i), std::string(folder_fold(i)),
          std::string(folder(i)), mtime(i),                  kind(i)};
}

std::size_t FileIndex::memory_bytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return sizeof(*this) + folds_.capacity() + text_.capacity() + bytes(dirs_) + bytes(dir_chars_) + bytes(fold_start_) +
         bytes(name_) + bytes(file_name_) + bytes(dir_) + bytes(mtime_) + bytes(kind_) + ascii_.capacity() / 8 +
         bytes(mask_) + bytes(counts_) + bytes(pairs_) + bytes(detail_) + bytes(apps_) + bytes(newest_first_) + bytes(dir_entries_) +
         bytes(dir_first_);
}

}  // namespace oskelt
