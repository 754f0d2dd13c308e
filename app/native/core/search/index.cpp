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
#include "search/path_text.h"
#include "util/json.h"
#include "util/text.h"

namespace oskelt {

namespace {

constexpr const char* HOME_FOLDER_NAMES[] = {"Desktop",  "Bureau", "Documents", "Downloads",
                                             "Téléchargements", "Pictures", "Images", "Videos",
                                             "Vidéos",   "Music",  "Musique"};
constexpr const char* START_MENU_PROGRAMS = "Microsoft/Windows/Start Menu/Programs";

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

struct Root {
  std::string path;
  bool apps_root = false;
};

std::vector<Root> collect_roots(const std::vector<std::string>& extra_folders) {
  std::vector<Root> roots;
  const auto home = home_folder();
  if (home) {
    for (const char* name : HOME_FOLDER_NAMES) roots.push_back({join_path(*home, name)});
    if (DIR* d = opendir(home->c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string_view(e->d_name).starts_with("OneDrive")) roots.push_back({join_path(*home, e->d_name)});
      closedir(d);
    }
  }
  for (const char* variable : {"APPDATA", "ProgramData"})
    if (auto base = env_text(variable)) roots.push_back({join_path(*base, START_MENU_PROGRAMS), true});
  for (const auto& folder : extra_folders) {
    std::string trimmed = trim_unicode_space(folder);
    if (!trimmed.empty()) roots.push_back({std::move(trimmed)});
  }
  return roots;
}

// One build's walk: the new list and the folders already entered. Each root's folders are read
// on several threads, and taken in the order one thread would read them.
class Walk {
 public:
  Walk(FileIndex& out, IndexLimits limits)
      : out_(out), limits_(limits), threads_(limits.threads ? limits.threads : std::thread::hardware_concurrency()) {}

  void walk_root(const Root& root) {
    struct stat st;
    if (stat(root.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    std::string key = path_key(root.path);
    if (!visited_.insert(key).second) return;
    // Within one root no two folders share a key: only the roots before it can have entered one.
    std::unordered_set<std::string> entered;
    {
      FolderReader reader(root.path, std::move(key), limits_.max_depth, threads_, visited_);
      walk_folder(reader, reader.root(), root.apps_root, entered);
    }
    visited_.merge(entered);
  }

 private:
  void walk_folder(FolderReader& reader, FolderListing& folder, bool apps_root, std::unordered_set<std::string>& entered) {
    if (out_.size() >= limits_.max_entries) return reader.stop();
    if (folder.depth > limits_.max_depth) return;
    reader.wait(folder);
    if (!folder.opened) return;
    const FileIndex::DirId dir = out_.add_dir(folder.path, lossy_text(last_component(folder.key)));
    for (const auto& child : folder.children) {
      if (child.folder) {
        entered.insert(child.sub->key);
        if (!apps_root) out_.add(dir, child.name, child.raw, child.mtime, EntryKind::folder);
        walk_folder(reader, *child.sub, apps_root, entered);
      } else if (!apps_root) {
        out_.add(dir, child.name, child.raw, child.mtime, EntryKind::file);
      } else {
        add_shortcut(dir, child.name, child.raw, child.mtime);
      }
    }
    folder.children = {};
  }

  // `text` is the lossy text of the listed bytes `raw`.
  void add_shortcut(FileIndex::DirId dir, const std::string& text, std::string_view raw, std::uint64_t mtime) {
    const std::string lower = lower_full(text);
    if (!lower.ends_with(".lnk") && !lower.ends_with(".url")) return;
    // Four characters, whatever their length in bytes (a Kelvin sign lower-cases to "k").
    std::u32string chars = utf8_to_u32(text);
    chars.resize(chars.size() - 4);
    const std::string name = u32_to_utf8(chars);
    if (names_uninstaller(name)) return;
    out_.add(dir, name, raw, mtime, EntryKind::app);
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

// Shortcuts named like a listed application give way to it; the applications come last.
void add_start_apps(FileIndex& index, const std::vector<StartApp>& apps) {
  if (apps.empty()) return;
  std::unordered_set<std::string> folded;
  for (const auto& app : apps) folded.insert(fold_chars(app.name));
  index.retain([&](std::size_t i) {
    return index.kind(i) != EntryKind::app || !folded.contains(std::string(index.name_fold(i)));
  });
  for (const auto& app : apps)
    index.add(FileIndex::NO_DIR, app.name, std::string(APPS_FOLDER_PREFIX) + app.id, 0, EntryKind::app);
}

}  // namespace

void build_index(Core& core, const std::vector<std::string>& extra_folders, IndexLimits limits) {
  if (core.indexing.exchange(true)) return;
  FileIndex fresh;
  Walk walk(fresh, limits);
  for (const auto& root : collect_roots(extra_folders)) walk.walk_root(root);
  add_start_apps(fresh, read_start_apps(core.fx.apps));
  fresh.finish();
  {
    auto index = core.index.write();
    std::swap(*index, fresh);
  }
  core.indexing = false;
  // The old list is freed outside the lock. What the build and the old list leave free is
  // scattered over the heaps of the walk's threads; given back, the process keeps only the
  // index, and rebuilds do not add up.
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
