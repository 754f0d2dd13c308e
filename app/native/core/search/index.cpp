#include "search/index.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <thread>
#include <unordered_set>
#include <utility>

#include "fold/fold.h"
#include "platform/desktop_apps.h"
#include "search/folder_reader.h"
#include "search/home_folder.h"
#include "util/json.h"
#include "util/path_text.h"
#include "util/text.h"

namespace oskelt {

namespace {

constexpr const char* HOME_FOLDER_NAMES[] = {"Desktop",  "Bureau", "Documents", "Downloads",
                                             "Téléchargements", "Pictures", "Images", "Videos",
                                             "Vidéos",   "Music",  "Musique"};

// Paths compared component by component: repeated and trailing slashes and "." parts ignored.
std::string path_key(std::string_view path) {
  std::string key = path.starts_with('/') ? "/" : "";
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if (!part.empty() && part != ".") key = join_path(key, part);
    i = end + 1;
  }
  return key;
}

// The last component of a path, empty for a root or a path ending in "..".
std::string_view last_component(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? key : key.substr(slash + 1);
  return last == ".." ? std::string_view() : last;
}

bool names_uninstaller(std::string_view name) {
  const std::string lower = lower_full(name);
  return lower.find("uninstall") != std::string::npos || lower.find("désinstaller") != std::string::npos;
}

// The home folders, then the extra folders. Applications come from the desktop entries, not
// from folders of shortcuts.
std::vector<std::string> collect_roots(const std::vector<std::string>& extra_folders) {
  std::vector<std::string> roots;
  const auto home = home_folder();
  if (home) {
    for (const char* name : HOME_FOLDER_NAMES) roots.push_back(join_path(*home, name));
    if (DIR* d = opendir(home->c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string_view(e->d_name).starts_with("OneDrive")) roots.push_back(join_path(*home, e->d_name));
      closedir(d);
    }
  }
  for (const auto& folder : extra_folders) {
    std::string trimmed = trim_unicode_space(folder);
    if (!trimmed.empty()) roots.push_back(std::move(trimmed));
  }
  return roots;
}

// One build's walk: the new list and the folders already entered. Each root's folders are read
// on several threads, and taken in the order one thread would read them.
class Walk {
 public:
  Walk(FileIndex& out, IndexLimits limits)
      : out_(out), limits_(limits), threads_(limits.threads ? limits.threads : std::thread::hardware_concurrency()) {}

  void walk_root(const std::string& root) {
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    std::string key = path_key(root);
    if (!visited_.insert(key).second) return;
    // Within one root no two folders share a key: only the roots before it can have entered one.
    std::unordered_set<std::string> entered;
    {
      FolderReader reader(root, std::move(key), limits_.max_depth, threads_, visited_);
      walk_folder(reader, reader.root(), entered);
    }
    visited_.merge(entered);
  }

 private:
  void walk_folder(FolderReader& reader, FolderListing& folder, std::unordered_set<std::string>& entered) {
    if (out_.size() >= limits_.max_entries) return reader.stop();
    if (folder.depth > limits_.max_depth) return;
    reader.wait(folder);
    if (!folder.opened) return;
    const FileIndex::DirId dir = out_.add_dir(folder.path, lossy_text(last_component(folder.key)));
    for (const auto& child : folder.children) {
      if (child.folder) {
        entered.insert(child.sub->key);
        out_.add(dir, child.name, child.raw, child.mtime, EntryKind::folder);
        walk_folder(reader, *child.sub, entered);
      } else {
        out_.add(dir, child.name, child.raw, child.mtime, EntryKind::file);
      }
    }
    folder.children = {};
  }

  FileIndex& out_;
  const IndexLimits limits_;
  const unsigned threads_;
  std::unordered_set<std::string> visited_;
};

struct StartApp {
  std::string name, id;
};

// Yields the next listed value that is a usable application, or nothing at the end.
std::optional<StartApp> next_start_app(Json::const_iterator& it, Json::const_iterator end) {
  for (; it != end; ++it) {
    const Json& v = *it;
    if (!v.is_object()) continue;
    const auto name = v.find("Name"), id = v.find("AppID");
    if (name == v.end() || id == v.end() || !name->is_string() || !id->is_string()) continue;
    StartApp app{trim_unicode_space(name->get<std::string>()), trim_unicode_space(id->get<std::string>())};
    if (app.name.empty() || app.id.empty() || names_uninstaller(app.name)) continue;
    ++it;
    return app;
  }
  return std::nullopt;
}

std::vector<StartApp> read_start_apps(DesktopApps* apps) {
  if (!apps) return {};
  const Json listed = apps->list_apps();
  // A single application may come as one object rather than an array.
  const Json values = listed.is_array() ? listed : listed.is_object() ? Json::array({listed}) : Json::array();
  std::vector<StartApp> out;
  auto it = values.begin();
  while (auto app = next_start_app(it, values.end())) out.push_back(std::move(*app));
  return out;
}

// The applications come after everything walked.
void add_start_apps(FileIndex& index, const std::vector<StartApp>& apps) {
  for (const auto& app : apps)
    index.add(FileIndex::NO_DIR, app.name, std::string(APPS_FOLDER_PREFIX) + app.id, 0, EntryKind::app);
}

}  // namespace

void build_index(Core& core, const std::vector<std::string>& extra_folders, IndexLimits limits) {
  if (core.indexing.exchange(true)) return;
  // The walk's readers list on threads of their own, each filling a heap of its own. Small
  // blocks freed into such a heap would wait in its fast lists, and a trim joins them into the
  // heap's top, which only the main heap gives back: every rebuild would keep another walk's
  // listings resident. Without fast lists a freed block joins at once and the top is given back
  // as it grows (the threads' caches still serve small blocks quickly).
  mallopt(M_MXFAST, 0);
  FileIndex fresh;
  {
    Walk walk(fresh, limits);
    for (const auto& root : collect_roots(extra_folders)) walk.walk_root(root);
  }
  add_start_apps(fresh, read_start_apps(core.fx.apps));
  fresh.finish();
  {
    auto index = core.index.write();
    std::swap(*index, fresh);
  }
  core.indexing = false;
  // The old list is freed outside the lock, the walk's folder keys before it; given back, the
  // process keeps only the index, and rebuilds do not add up.
  fresh = FileIndex();
  malloc_trim(0);
}

void reindex_once(std::shared_ptr<Core> core) {
  std::thread([core] {
    const auto extra = core->settings.lock()->extra_folders;
    build_index(*core, extra);
  }).detach();
}

void index_refresh_loop(std::shared_ptr<Core> core, std::chrono::milliseconds interval) {
  for (;;) {
    const auto extra = core->settings.lock()->extra_folders;
    build_index(*core, extra);
    std::this_thread::sleep_for(interval);
  }
}

void start_index_loop(std::shared_ptr<Core> core, std::chrono::milliseconds interval) {
  std::thread(index_refresh_loop, std::move(core), interval).detach();
}

}  // namespace oskelt
