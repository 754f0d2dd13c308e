#include "search/folder_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "fold/fold.h"
#include "util/text.h"

namespace oskelt {

namespace {

constexpr std::string_view SKIPPED_DIR_NAMES[] = {"node_modules", "appdata", "$recycle.bin",
                                                  "target",       "__pycache__", "venv",
                                                  "system volume information"};

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool is_skipped_dir(std::string_view name) {
  const std::string lower = lower_full(name);
  for (auto skipped : SKIPPED_DIR_NAMES)
    if (lower == skipped) return true;
  return false;
}

}  // namespace

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  return out.append(name);
}

FolderReader::FolderReader(std::string path, std::string key, int max_depth, unsigned threads,
                           const std::unordered_set<std::string>& walked)
    : max_depth_(max_depth), walked_(walked), root_(&listings_.emplace_back()) {
  root_->path = std::move(path);
  root_->key = std::move(key);
  // With one thread the walk reads every listing itself, in its own order.
  queueing_ = threads > 1;
  if (!queueing_) return;
  queue_.push_back(root_);
  // Fewer readers only slow the walk, which reads what no reader takes.
  try {
    for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { serve(); });
  } catch (const std::system_error&) {
  }
}

FolderReader::~FolderReader() {
  stop();
  for (auto& t : threads_) t.join();
}

void FolderReader::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  work_.notify_all();
}

void FolderReader::wait(FolderListing& listing) {
  std::unique_lock lock(mutex_);
  if (listing.state == FolderListing::State::queued) read_taken(listing, lock);
  done_.wait(lock, [&] { return listing.state == FolderListing::State::done; });
}

void FolderReader::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
    if (stopped_) return;
    FolderListing* next = queue_.back();
    queue_.pop_back();
    // The walk may have taken it first.
    if (next->state == FolderListing::State::queued) read_taken(*next, lock);
  }
}

// Reads `listing` with the lock released, then lists its folders and queues those to be read.
void FolderReader::read_taken(FolderListing& listing, std::unique_lock<std::mutex>& lock) {
  listing.state = FolderListing::State::taken;
  lock.unlock();
  read(listing);
  lock.lock();
  const std::size_t first = queue_.size();
  for (auto& child : listing.children) {
    if (!child.folder) continue;
    FolderListing& sub = listings_.emplace_back();
    sub.path = join_path(listing.path, child.raw);
    sub.key = join_path(listing.key, child.raw);
    sub.depth = listing.depth + 1;
    child.sub = &sub;
    // A folder below the deepest level is listed as an entry, never read.
    if (sub.depth > max_depth_) sub.state = FolderListing::State::done;
    else if (queueing_) queue_.push_back(&sub);
  }
  // The first folder listed is the walk's next: it goes to the back, read first.
  std::reverse(queue_.begin() + static_cast<std::ptrdiff_t>(first), queue_.end());
  listing.state = FolderListing::State::done;
  done_.notify_one();
  if (queue_.size() > first) work_.notify_all();
}

// Fills the listing's children.
void FolderReader::read(FolderListing& listing) const {
  DIR* d = opendir(listing.path.c_str());
  if (!d) return;
  listing.opened = true;
  while (const dirent* e = readdir(d)) {
    const std::string_view raw(e->d_name);
    if (raw.starts_with('.') || raw.starts_with('~') || equals_ascii_nocase(raw, "desktop.ini")) continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    FolderListing::Child child{std::string(raw), lossy_text(raw),
                               st.st_mtim.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(st.st_mtim.tv_sec)};
    if (S_ISDIR(st.st_mode)) {
      if (is_skipped_dir(child.name) || walked_.contains(join_path(listing.key, raw))) continue;
      child.folder = true;
    }
    listing.children.push_back(std::move(child));
  }
  closedir(d);
}

}  // namespace oskelt
