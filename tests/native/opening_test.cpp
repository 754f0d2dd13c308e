#include <gtest/gtest.h>

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "command_table.h"
#include "oskelt_test/fakes.h"
#include "platform/linux/gio_desktop_apps.h"
#include "platform/linux/gio_opener.h"
#include "search/index.h"
#include "search/opening.h"

using namespace oskelt;
namespace fs = std::filesystem;

namespace {

// A file manager on the session bus that records the items it was asked to show.
class FakeFileManager {
 public:
  FakeFileManager() {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_; });
  }
  ~FakeFileManager() {
    g_main_context_invoke(context_, [](void* loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), 0; }, loop_);
    thread_.join();
  }
  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  void run() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, false);
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
        "</method></interface></node>", nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* args,
           GDBusMethodInvocation* call, void* self) {
          GVariantIter* uris;
          const char* startup;
          g_variant_get(args, "(as&s)", &uris, &startup);
          const char* uri;
          auto* fm = static_cast<FakeFileManager*>(self);
          while (g_variant_iter_next(uris, "&s", &uri)) {
            std::lock_guard lock(fm->mutex_);
            fm->shown_.push_back(uri);
          }
          g_variant_iter_free(uris);
          g_dbus_method_invocation_return_value(call, nullptr);
        },
        nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this, nullptr,
                                      nullptr);
    GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::vector<std::string> shown_;
};

// Desktop entries and default handlers in a home of their own, each handler a script that
// writes what it was given into the record file.
class OpeningTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root = new test::TempDir;
    const fs::path data = *root / "data", config = *root / "config", apps = data / "applications";
    fs::create_directories(apps);
    fs::create_directories(config);
    test::write_text(*root / "record.sh", "#!/bin/sh\necho \"$*\" >> '" + (*root / "record").string() + "'\n");
    fs::permissions(*root / "record.sh", fs::perms::owner_all);
    auto entry = [&](const char* id, const char* tag, const char* field, const char* mime) {
      test::write_text(apps / id, std::string("[Desktop Entry]\nType=Application\nName=") + tag + "\nExec=" +
                                      (*root / "record.sh").string() + " " + tag + " " + field + "\nMimeType=" + mime + "\n");
    };
    entry("oskelt-files.desktop", "files", "%U", "text/plain;inode/directory;");
    entry("oskelt-web.desktop", "web", "%u", "x-scheme-handler/http;x-scheme-handler/https;");
    entry("oskelt-app.desktop", "app", "", "");
    test::write_text(config / "mimeapps.list",
                     "[Default Applications]\ntext/plain=oskelt-files.desktop\ninode/directory=oskelt-files.desktop\n"
                     "x-scheme-handler/https=oskelt-web.desktop\nx-scheme-handler/http=oskelt-web.desktop\n");
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_DIRS", "/usr/share", 1);
    setenv("XDG_CURRENT_DESKTOP", "oskelt-test", 1);
  }
  static void TearDownTestSuite() { delete root; }

  void SetUp() override {
    fs::remove(*root / "record");
    core->fx.opener = &opener;
    core->fx.apps = &apps;
    add_core_commands(dispatcher, core);
  }

  // The answer, given inside the call or later from the pool.
  Answer call(const std::string& cmd, const std::string& key, const std::string& value) {
    auto answered = std::make_shared<std::promise<Answer>>();
    EXPECT_TRUE(dispatcher.invoke_handler(
        {cmd, {{key, value}}, false, [answered](Answer a) { answered->set_value(std::move(a)); }}));
    return answered->get_future().get();
  }

  // The lines the handlers wrote, once there are `count` of them (at most 10 s).
  static std::vector<std::string> recorded(std::size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000 && lines.size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lines.clear();
      std::ifstream in(*root / "record");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    return lines;
  }

  // Test paths need no escaping.
  static std::string uri(const fs::path& path) { return "file://" + path.string(); }

  static inline test::TempDir* root = nullptr;
  GioOpener opener;
  GioDesktopApps apps;
  std::shared_ptr<Core> core = std::make_shared<Core>();
  test::ThreadPool pool{1};
  Dispatcher dispatcher{pool};
};

}  // namespace

TEST_F(OpeningTest, LaunchAppStartsTheDesktopEntryOrOpensThePath) {
  EXPECT_EQ(call("launch_app", "path", "shell:AppsFolder\\oskelt-app.desktop").text, "null");
  EXPECT_EQ(recorded(1), std::vector<std::string>{"app"});
  // Exactly the 16 bytes of the prefix take the application branch; there is no such entry.
  EXPECT_EQ(call("launch_app", "path", "shell:AppsFolder").text, "application introuvable : ");

  const fs::path shortcut = *root / "Raccourci.txt";
  test::write_text(shortcut, "x");
  // The prefix is compared with its letter case: this one is opened as a path.
  const Answer lower = call("launch_app", "path", "shell:appsfolder\\oskelt-app.desktop");
  EXPECT_FALSE(lower.ok);
  EXPECT_EQ(call("launch_app", "path", shortcut.string()).text, "null");
  EXPECT_EQ(recorded(2).back(), "files " + shortcut.string());
}

TEST_F(OpeningTest, OpenPathUsesTheDefaultHandler) {
  const fs::path file = *root / "note été.txt", folder = *root / "dossier", link = *root / "lien";
  test::write_text(file, "x");
  fs::create_directories(folder);
  fs::create_directory_symlink(folder, link);
  for (const fs::path& p : {file, folder, link}) EXPECT_EQ(call("open_path", "path", p.string()).text, "null");
  // GIO hands local files to the handler as paths; a link to a folder goes to the folder's.
  // The three handlers run side by side, so their lines come in any order.
  std::vector<std::string> lines = recorded(3);
  std::vector<std::string> expected{"files " + file.string(), "files " + folder.string(), "files " + link.string()};
  std::ranges::sort(lines);
  std::ranges::sort(expected);
  EXPECT_EQ(lines, expected);
  const Answer missing = call("open_path", "path", (*root / "absent.txt").string());
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.text.find("No such file"), std::string::npos) << missing.text;
}

TEST_F(OpeningTest, OpenUrlTakesOnlyWebAddresses) {
  EXPECT_EQ(call("open_url", "url", "https://example.org/a?b=1").text, "null");
  EXPECT_EQ(call("open_url", "url", "http://example.org/").text, "null");
  for (const char* refused : {"HTTP://example.org", "www.example.org", "", "file:///etc/passwd", "javascript:x",
                              " https://example.org"})
    EXPECT_EQ(call("open_url", "url", refused).text, "adresse refusée") << refused;
  auto lines = recorded(2);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"web http://example.org/", "web https://example.org/a?b=1"}));
}

TEST_F(OpeningTest, RevealAsksTheFileManagerElseOpensTheParentFolder) {
  const fs::path folder = *root / "rangement", file = folder / "facture.pdf";
  fs::create_directories(folder);
  test::write_text(file, "x");
  EXPECT_EQ(call("reveal_path", "path", file.string()).text, "null");
  EXPECT_EQ(recorded(1), std::vector<std::string>{"files " + folder.string()});
  EXPECT_EQ(call("reveal_path", "path", "").text, "chemin vide");

  FakeFileManager file_manager;
  EXPECT_EQ(call("reveal_path", "path", file.string()).text, "null");
  EXPECT_EQ(call("reveal_path", "path", folder.string() + "/").text, "null");
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  EXPECT_EQ(call("reveal_path", "path", "facture.pdf").text, "null");
  fs::current_path(before);
  EXPECT_EQ(file_manager.shown(), (std::vector<std::string>{uri(file), uri(folder) + "/", uri(file)}));
}

TEST_F(OpeningTest, RevealOfAMissingPathFailsAndStartsNothing) {
  const std::string missing = (*root / "nonexistent-dir" / "x.txt").string();
  EXPECT_EQ(call("reveal_path", "path", missing).text, "No such file or directory");
  {
    FakeFileManager file_manager;
    EXPECT_EQ(call("reveal_path", "path", missing).text, "No such file or directory");
    EXPECT_TRUE(file_manager.shown().empty());
  }
  EXPECT_FALSE(fs::exists(*root / "record"));
}

// Names on Linux are bytes: two names that differ only in bytes that are not UTF-8 show alike,
// yet each hit opens and reveals its own file, as does a file in a folder with such a name.
TEST_F(OpeningTest, HitsWhoseNamesAreNotUtf8ReachTheirOwnFiles) {
  const fs::path tree = *root / "noms";
  const std::vector<std::string> files = {tree.string() + "/a\xFF.txt", tree.string() + "/a\uFFFD.txt",
                                          tree.string() + "/caf\xE9/dedans.txt"};
  for (const auto& f : files) {
    fs::create_directories(fs::path(f).parent_path());
    test::write_text(f, "x");
  }
  for (const char* v : {"USERPROFILE", "APPDATA", "ProgramData"}) unsetenv(v);
  setenv("HOME", (*root / "vide").c_str(), 1);
  test::FakeClock clock;
  core->fx.clock = &clock;
  build_index(*core, {tree.string()});
  const Answer found = call("search_files", "query", "txt");
  ASSERT_TRUE(found.ok) << found.text;
  std::vector<std::string> paths;
  for (const auto& hit : Json::parse(found.text)) paths.push_back(hit["path"].get<std::string>());
  ASSERT_EQ(paths.size(), 3u);

  std::vector<std::string> opened;
  for (const auto& path : paths) {
    EXPECT_EQ(call("open_path", "path", path).text, "null");
    const auto lines = recorded(opened.size() + 1);
    ASSERT_EQ(lines.size(), opened.size() + 1);
    opened.push_back(lines.back());
  }
  std::sort(opened.begin(), opened.end());
  std::vector<std::string> expected;
  for (const auto& f : files) expected.push_back("files " + f);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);

  FakeFileManager file_manager;
  for (const auto& path : paths) EXPECT_EQ(call("reveal_path", "path", path).text, "null");
  auto shown = file_manager.shown();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{uri(tree) + "/a%EF%BF%BD.txt", uri(tree) + "/a%FF.txt",
                                             uri(tree) + "/caf%E9/dedans.txt"}));
}

TEST(Opening, FacilitiesMissingOrFailingAnswerTheirText) {
  test::FakeDesktopApps apps;
  test::FakeOpener opener;
  Facilities fx;
  EXPECT_EQ(open_path(fx, "/x").error(), "ouverture indisponible");
  fx.apps = &apps;
  fx.opener = &opener;
  apps.launch_result = Error{"refus"};
  EXPECT_EQ(launch_app(fx, "shell:AppsFolder\\a.desktop").error(), "refus");
  EXPECT_EQ(launch_app(fx, "shell:AppsFolderb.desktop").error(), "refus");
  EXPECT_EQ(apps.launched, (std::vector<std::string>{"a.desktop", "b.desktop"}));
  opener.result = Error{"non"};
  EXPECT_EQ(open_url(fx, "https://x").error(), "non");
  EXPECT_EQ(reveal_path(fx, "/y").error(), "non");
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://x"});
  EXPECT_EQ(opener.revealed, std::vector<std::string>{"/y"});
}
