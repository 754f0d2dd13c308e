#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "command_table.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/gio_desktop_apps.h"
#include "search/home_folder.h"
#include "search/index.h"

using namespace oskelt;
namespace fs = std::filesystem;

namespace {

void touch(const fs::path& path, std::optional<std::int64_t> mtime = std::nullopt) {
  fs::create_directories(path.parent_path());
  std::ofstream(path).put('x');
  if (mtime) {
    const timespec times[2] = {{*mtime, 0}, {*mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
}

// While alive, this thread no longer passes over file permissions, even as root.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutPermissionOverride() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
};

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", home().c_str(), 1);
    fs::create_directories(home());
    core->fx.apps = &apps;
  }

  fs::path home() const { return dir / "home"; }

  std::vector<IndexEntry> build(const std::vector<std::string>& extra = {}, IndexLimits limits = {}) {
    build_index(*core, extra, limits);
    auto index = core->index.read();
    std::vector<IndexEntry> out;
    for (std::size_t i = 0; i < index->size(); ++i) out.push_back(index->entry(i));
    return out;
  }

  static std::vector<std::string> names(const std::vector<IndexEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
  }

  static std::vector<std::string> sorted_names(const std::vector<IndexEntry>& entries) {
    auto out = names(entries);
    std::sort(out.begin(), out.end());
    return out;
  }

  static const IndexEntry* find(const std::vector<IndexEntry>& entries, const std::string& name) {
    for (const auto& e : entries)
      if (e.name == name) return &e;
    return nullptr;
  }

  test::TempDir dir;
  test::FakeDesktopApps apps;
  std::shared_ptr<Core> core = std::make_shared<Core>();
};

}  // namespace

TEST_F(IndexTest, WalkRulesOnARealTree) {
  const fs::path docs = home() / "Documents";
  touch(docs / "Rapport Été.pdf", 1'700'000'123);
  touch(docs / "old.txt", -86400 * 400);
  touch(docs / ".hidden");
  touch(docs / "~$brouillon.docx");
  touch(docs / "Desktop.INI");
  touch(docs / ".git" / "config");
  touch(docs / "node_modules" / "lib.js");
  touch(docs / "Node_Modules" / "lib2.js");
  touch(docs / "Target" / "bin");
  touch(docs / "projet" / "src" / "main.cpp");
  touch(docs / std::string("bad\xFFname.txt"));
  fs::create_directory_symlink(docs / "projet", docs / "lien");
  fs::path deep = docs;
  for (int level = 1; level <= 14; ++level) deep /= "d" + std::to_string(level);
  fs::create_directories(deep);
  touch(deep / "too-deep.txt");

  const auto entries = build();
  std::vector<std::string> expected = {"Rapport Été.pdf", "bad\uFFFDname.txt", "d1", "lien", "main.cpp", "old.txt",
                                       "projet", "src"};
  for (int level = 2; level <= 13; ++level) expected.push_back("d" + std::to_string(level));
  std::sort(expected.begin(), expected.end());
  // d13 lies in the folder read at depth 12; d14, below it, is never read.
  EXPECT_EQ(sorted_names(entries), expected);

  const IndexEntry* report = find(entries, "Rapport Été.pdf");
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, (IndexEntry{"Rapport Été.pdf", "rapport ete.pdf", (docs / "Rapport Été.pdf").string(),
                                 "documents", "Documents", 1'700'000'123, EntryKind::file}));
  // The name shows lossy; the path keeps the real bytes.
  EXPECT_EQ(find(entries, "bad\uFFFDname.txt")->path, (docs / "bad\xFFname.txt").string());
  EXPECT_EQ(find(entries, "old.txt")->mtime, 0u);
  EXPECT_EQ(find(entries, "lien")->kind, EntryKind::file);
  EXPECT_EQ(find(entries, "projet")->kind, EntryKind::folder);
  EXPECT_EQ(find(entries, "main.cpp")->folder, "src");

  // A folder's own entry precedes what lies inside it.
  const auto order = names(entries);
  auto at = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_LT(at("projet"), at("src"));
  EXPECT_LT(at("src"), at("main.cpp"));
}

TEST_F(IndexTest, UnreadableFolderIsListedButNotRead) {
  const fs::path locked = home() / "Documents" / "verrou";
  touch(locked / "secret.txt");
  touch(home() / "Documents" / "lisible.txt");
  fs::permissions(locked, fs::perms::none);
  std::vector<IndexEntry> entries;
  {
    WithoutPermissionOverride as_a_user;
    entries = build();
  }
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(sorted_names(entries), (std::vector<std::string>{"lisible.txt", "verrou"}));
}

TEST_F(IndexTest, RootsInOrderAndEachFolderEnteredOnce) {
  touch(home() / "Desktop" / "a-desktop");
  touch(home() / "Bureau" / "a-bureau");
  touch(home() / "Téléchargements" / "a-dl");
  touch(home() / "OneDrive - Perso" / "a-onedrive");
  touch(home() / "onedrive" / "not-a-root");
  touch(home() / "loose-file");
  touch(home() / "Documents" / "node_modules" / "kept" / "a-kept");
  touch(home() / "Documents" / "node_modules" / "kept" / "target" / "skipped");
  touch(dir / "extra" / "a-extra");
  touch(dir / "extra" / "sub" / "a-sub");

  const std::vector<std::string> extra = {
      " " + (dir / "extra").string() + "\t",   // trimmed
      (dir / "extra" / "sub").string(),        // entered already inside the root before it
      (home() / "Desktop/").string(),          // the same folder spelled with a final slash
      (home() / "Documents" / "node_modules" / "kept").string(),  // inside a skipped tree
      "   "};
  const auto entries = build(extra);
  EXPECT_EQ(names(entries), (std::vector<std::string>{"a-desktop", "a-bureau", "a-dl", "a-onedrive", "a-extra",
                                                       "sub", "a-sub", "a-kept"}));
  EXPECT_EQ(find(entries, "a-kept")->folder, "kept");
}

TEST_F(IndexTest, WithoutAHomeOnlyTheOtherRootsAreWalked) {
  touch(home() / "Desktop" / "in-home");
  touch(dir / "extra" / "in-extra");
  for (const char* value : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    if (value) setenv("HOME", value, 1);
    else unsetenv("HOME");
    EXPECT_EQ(names(build({(dir / "extra").string()})), std::vector<std::string>{"in-extra"});
  }
}

// The home is HOME; the Windows profile variables (exported by WSL setups) name folders of
// another system, whose shortcuts are not applications here.
TEST_F(IndexTest, TheHomeIsHomeAndWindowsProfileFoldersAreNotRead) {
  touch(home() / "Documents" / "linux-file");
  touch(dir / "profile" / "Documents" / "windows-file");
  setenv("USERPROFILE", (dir / "profile").c_str(), 1);
  for (const char* variable : {"APPDATA", "ProgramData"}) {
    const fs::path base = dir / variable;
    touch(base / "Microsoft/Windows/Start Menu/Programs" / "Word.lnk");
    touch(base / "Microsoft/Windows/Start Menu/Programs" / "Site.url");
    setenv(variable, base.c_str(), 1);
  }
  EXPECT_EQ(names(build()), std::vector<std::string>{"linux-file"});
  EXPECT_EQ(home_folder(), home().string());
  for (const char* variable : {"USERPROFILE", "APPDATA", "ProgramData"}) unsetenv(variable);
}

TEST_F(IndexTest, ApplicationsComeFromTheDesktopListAfterTheFiles) {
  touch(home() / "Documents" / "Word.lnk");  // a file like any other here
  apps.listed = Json::parse(R"([
    {"Name": " WORD ", "AppID": " ms.word "},
    {"Name": 5, "AppID": "x"}, {"Name": "NoId"}, {"Name": "  ", "AppID": "y"}, {"Name": "z", "AppID": ""},
    {"Name": "Uninstall Baz", "AppID": "baz"}, {"Name": "DÉSINSTALLER Bar", "AppID": "bar"}, "text", null,
    {"Name": "Calc", "AppID": "calc.desktop", "Extra": true}])");
  auto entries = build();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Word.lnk");
  EXPECT_EQ(entries[0].kind, EntryKind::file);
  EXPECT_EQ(entries[1], (IndexEntry{"WORD", "word", "shell:AppsFolder\\ms.word", "", "", 0, EntryKind::app}));
  EXPECT_EQ(entries[2].path, "shell:AppsFolder\\calc.desktop");

  // One application alone may come as an object; anything else lists none.
  apps.listed = Json::parse(R"({"Name": "Solo", "AppID": "solo"})");
  EXPECT_EQ(names(build()).back(), "Solo");
  apps.listed = "not a list";
  EXPECT_EQ(names(build()), std::vector<std::string>{"Word.lnk"});
}

TEST_F(IndexTest, EntryLimitCountsWhenAFolderComesUp) {
  for (int i = 0; i < 5; ++i) touch(home() / "Desktop" / ("f" + std::to_string(i)));
  touch(home() / "Documents" / "one");
  touch(home() / "Documents" / "sub" / "never-read");
  touch(home() / "Downloads" / "later-root");
  apps.listed = Json::parse(R"([{"Name": "App", "AppID": "app"}])");
  // The Desktop leaves 5 of 6; Documents is read to its end, its sub-folder then no longer.
  const auto entries = build({}, IndexLimits{INDEX_MAX_DEPTH, 6});
  EXPECT_EQ(entries.size(), 5u + 2u + 1u);
  EXPECT_TRUE(find(entries, "sub"));
  EXPECT_FALSE(find(entries, "never-read"));
  EXPECT_FALSE(find(entries, "later-root"));
  EXPECT_EQ(entries.back().name, "App");
}

// Folders read on many threads give the list of one thread, entry for entry: roots inside
// roots, folders past the deepest level, skipped names and the entry limit included.
TEST_F(IndexTest, ManyThreadsListWhatOneThreadLists) {
  std::mt19937 random(7);
  std::vector<fs::path> folders = {home() / "Documents", home() / "Desktop", dir / "extra"};
  for (int k = 0; k < 300; ++k) {
    const fs::path parent = folders[random() % folders.size()];
    const fs::path folder = parent / (random() % 20 ? "d" + std::to_string(k) : std::string("node_modules"));
    fs::create_directories(folder);
    folders.push_back(folder);
    for (unsigned f = random() % 8; f > 0; --f) touch(folder / ("f" + std::to_string(k) + "-" + std::to_string(f)));
  }
  const std::vector<std::string> extra = {folders[40].string(), home().string(), (dir / "extra").string()};
  for (const IndexLimits limits : {IndexLimits{}, IndexLimits{3}, IndexLimits{INDEX_MAX_DEPTH, 700}}) {
    IndexLimits one = limits, many = limits;
    one.threads = 1;
    many.threads = 8;
    const auto expected = build(extra, one);
    ASSERT_GT(expected.size(), 500u);
    for (int round = 0; round < 3; ++round) ASSERT_EQ(build(extra, many), expected) << limits.max_depth;
  }
}

TEST_F(IndexTest, ABuildMeetingARunningOneDoesNothing) {
  touch(home() / "Desktop" / "a");
  core->indexing = true;
  EXPECT_TRUE(build().empty());
  EXPECT_TRUE(core->indexing);
  core->indexing = false;
  EXPECT_EQ(build().size(), 1u);
  EXPECT_FALSE(core->indexing);
}

TEST_F(IndexTest, ReindexCommandAndRefreshLoopRunInTheBackground) {
  touch(home() / "Desktop" / "first");
  auto wait_for_size = [&](std::size_t n) {
    for (int i = 0; i < 2000; ++i) {
      if (!core->indexing && core->index.read()->size() == n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, core);
  Answer answer;
  ASSERT_TRUE(dispatcher.invoke_handler({"reindex_files", Json::object(), false, [&](Answer a) { answer = a; }}));
  EXPECT_EQ(answer.text, "null");
  EXPECT_TRUE(wait_for_size(1));

  // The loop outlives the test: leave it nothing the fixture owns.
  core->fx.apps = nullptr;
  start_index_loop(core, std::chrono::milliseconds(10));
  touch(home() / "Desktop" / "second");
  EXPECT_TRUE(wait_for_size(2));
}

TEST(DesktopEntries, MenuEntriesAreListedWithNameAndId) {
  test::TempDir dir;
  const fs::path apps_dir = dir / "data" / "applications";
  fs::create_directories(apps_dir);
  test::write_text(apps_dir / "org.test.Word.desktop",
                   "[Desktop Entry]\nType=Application\nName=Traitement de texte\nExec=true\n");
  test::write_text(apps_dir / "hidden.desktop", "[Desktop Entry]\nType=Application\nName=Caché\nExec=true\nNoDisplay=true\n");
  test::write_text(apps_dir / "broken.desktop", "this is not a desktop entry\n");
  test::write_text(apps_dir / "no-exec.desktop", "[Desktop Entry]\nType=Application\nName=Sans commande\n");
  test::write_text(apps_dir / "org.test.Bus.desktop",
                   "[Desktop Entry]\nType=Application\nName=Par le bus\nDBusActivatable=true\n");
  test::write_text(apps_dir / "missing.desktop",
                   "[Desktop Entry]\nType=Application\nName=Absent\nExec=absent\nTryExec=/nonexistent/absent\n");
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir / "none").c_str(), 1);
  GioDesktopApps apps;
  Json listed = apps.list_apps();
  std::sort(listed.begin(), listed.end(), [](const Json& a, const Json& b) { return a["AppID"] < b["AppID"]; });
  EXPECT_EQ(listed, Json::parse(R"([{"AppID": "org.test.Bus.desktop", "Name": "Par le bus"},
                                     {"AppID": "org.test.Word.desktop", "Name": "Traitement de texte"}])"));
}
