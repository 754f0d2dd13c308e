#pragma once
// Reads the listings of one folder tree on several threads, ahead of the walk that takes them
// in its own order: the walk asks for a folder's listing when it comes to it and gets what a
// reader has read by then, or reads it itself. So the walk's order is that of one thread,
// whatever the order in which the readers happen to run.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

namespace oskelt {

// `folder` and `name` joined by one "/".
std::string join_path(std::string_view folder, std::string_view name);

struct FolderListing {
  struct Child {
    std::string raw;   // the listed bytes
    std::string name;  // their lossy text
    std::uint64_t mtime = 0;
    bool folder = false;
    FolderListing* sub = nullptr;  // a folder's own listing, once this one is read
  };
  std::string path;
  std::string key;  // the path's component form (see the walk)
  int depth = 0;
  bool opened = false;
  // In the order listed, but for hidden names, skipped folders and folders already walked;
  // a symbolic link is never followed (a link to a folder is listed as a file).
  std::vector<Child> children;

 private:
  friend class FolderReader;
  enum class State { queued, taken, done } state = State::queued;
};

class FolderReader {
 public:
  // Folders below max_depth are listed, never read; the keys in `walked` are left out. `walked`
  // must not change while the reader lives.
  FolderReader(std::string path, std::string key, int max_depth, unsigned threads,
               const std::unordered_set<std::string>& walked);
  ~FolderReader();
  FolderReader(const FolderReader&) = delete;
  FolderReader& operator=(const FolderReader&) = delete;

  FolderListing& root() { return *root_; }
  // Returns once `listing` is read.
  void wait(FolderListing& listing);
  // No more listings are needed: the readers stop after the one at hand.
  void stop();

 private:
  void serve();
  void read_taken(FolderListing& listing, std::unique_lock<std::mutex>& lock);
  void read(FolderListing& listing) const;

  const int max_depth_;
  const std::unordered_set<std::string>& walked_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<FolderListing> listings_;  // stable addresses; children hold pointers to them
  FolderListing* root_;                 // taken without the lock, while readers add to listings_
  std::vector<FolderListing*> queue_;   // the next to read at the back, read from the back
  bool stopped_ = false;
  bool queueing_ = false;  // whether any reader thread takes from the queue
  std::vector<std::thread> threads_;
};

}  // namespace oskelt
