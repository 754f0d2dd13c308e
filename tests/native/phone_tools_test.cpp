// The mirroring tools' installation against a release listing and archives served on
// 127.0.0.1: asset choice, download, digest, unpacking (hostile archives included) and the
// failures, each leaving an earlier installation as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "oskelt_test/fakes.h"
#include "oskelt_test/release_archive.h"
#include "oskelt_test/release_server.h"
#include "phone/phone_tools.h"
#include "phone/tools_archive.h"
#include "platform/linux/posix_processes.h"
#include "state/tools_release.h"
#include "util/files.h"
#include "util/sha256.h"

using namespace oskelt;
using namespace std::chrono_literals;
using test::ArchiveEntry;
using test::ArchiveFormat;
using test::ReleaseServer;
using test::ServeFault;
using Type = ArchiveEntry::Type;
namespace fs = std::filesystem;

namespace {

const std::string TOP = test::RELEASE_TOP;

class PhoneToolsTest : public ::testing::Test {
 protected:
  PhoneToolsTest() {
    phone.tools_dir = dir / "data" / "scrcpy";
    phone.processes = &processes;
    phone.release = {server.listing_url(), ""};
    phone.limits.progress_every = 0ms;  // every piece of the download is reported
  }

  // Serves the archive with a listing that announces it, and pins its digest.
  void publish(const std::string& archive, const nlohmann::json& size) {
    server.publish(archive, size);
    phone.release.sha256 = sha256_hex(archive);
  }
  void publish(const std::string& archive) { publish(archive, archive.size()); }

  Result<bool> ensure() {
    labels.clear();
    return ensure_phone_tools(phone, [this](const std::string& label) { labels.push_back(label); });
  }

  // An earlier installation with a file of its own, to see that failures leave it alone.
  void install_earlier() {
    test::install_fake_tools(phone.tools_dir);
    test::write_text(phone.tools_dir / "scrcpy.log", "earlier");
  }
  bool earlier_intact() { return read_whole_file(phone.tools_dir / "scrcpy.log") == std::optional<std::string>("earlier"); }

  fs::path temp() const { return dir / "data" / "scrcpy.tmp"; }

  test::TempDir dir;
  ReleaseServer server;
  PosixProcesses processes;
  PhoneState phone;
  std::vector<std::string> labels;
};

// Bytes that compress poorly.
std::string noise(std::size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i) out += sha256_hex(std::to_string(i));
  return out;
}

std::vector<std::string> download_labels(const std::vector<std::string>& labels) {
  std::vector<std::string> out;
  for (const auto& l : labels)
    if (l.starts_with("Téléchargement")) out.push_back(l);
  return out;
}

}  // namespace

TEST(ToolsArchive, Sha256OfKnownTexts) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ToolsArchive, EntriesLoseTheirTopFolderAndNeverClimbOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"top/adb", "adb"},
      {"top/lib/a.so", "lib/a.so"},
      {"./top/adb", "adb"},  // tar's own "./" prefix
      {"top//./adb", "adb"},
      {"top/a/../adb", "adb"},
      {"top/", nullptr},  // the top folder itself: nothing left
      {"adb", nullptr},   // no top folder
      {"top/../settings.json", nullptr},
      {"top/a/../../x", nullptr},
      {"../top/adb", nullptr},
      {"/top/adb", nullptr},
      {"", nullptr},
  };
  for (const auto& [name, expected] : cases) {
    const auto target = entry_target(name);
    if (expected) {
      EXPECT_EQ(target, std::optional<fs::path>(expected)) << name;
    } else {
      EXPECT_FALSE(target) << name;
    }
  }
  EXPECT_TRUE(is_safe_relative_path("a/../b"));
  EXPECT_FALSE(is_safe_relative_path("a/../../b"));
  EXPECT_FALSE(is_safe_relative_path(std::string_view("a\0b", 3)));
}

TEST(ToolsArchive, ModesFollowTheUmaskAndOnlyFilesAndFoldersLand) {
  const std::string archive = test::make_archive({
      {TOP + "/setid", "x", Type::file, 06777},
      {TOP + "/plain", "x", Type::file, 0644},
      {TOP + "/locked", "x", Type::file, 0400},
      {TOP + "/pipe", "", Type::fifo, 0777},
      {TOP + "/null", "", Type::device, 0666},
  });
  struct Case {
    mode_t umask;
    int setid, plain, locked;
  };
  const Case cases[] = {{0, 0755, 0644, 0600}, {022, 0755, 0644, 0600}, {077, 0700, 0600, 0600}};
  for (const auto& c : cases) {
    test::TempDir dir;
    {
      test::Umask mask(c.umask);
      auto unpacked = unpack_tools_archive(archive, dir.path());
      ASSERT_TRUE(unpacked) << unpacked.error();
    }
    const auto perms = [&](const char* name) { return fs::status(dir.path() / name).permissions(); };
    EXPECT_EQ(perms("setid"), fs::perms(c.setid)) << c.umask;
    EXPECT_EQ(perms("plain"), fs::perms(c.plain)) << c.umask;
    EXPECT_EQ(perms("locked"), fs::perms(c.locked)) << c.umask;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "pipe")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "null")));
  }
}

TEST(ToolsArchive, TheUnpackedSizeIsCappedOverAllEntries) {
  constexpr std::size_t MAX = 1 << 20;
  struct Case {
    std::vector<std::size_t> sizes;
    bool fits;
  };
  const Case cases[] = {
      {{MAX}, true},
      {{MAX + 1}, false},
      {{MAX / 2, MAX / 2, 1}, false},
      {{16 * MAX}, false},  // a few kilobytes compressed
  };
  for (const auto& c : cases) {
    std::vector<ArchiveEntry> entries;
    for (std::size_t i = 0; i < c.sizes.size(); ++i)
      entries.push_back({TOP + "/f" + std::to_string(i), std::string(c.sizes[i], '\0')});
    test::TempDir dir;
    auto unpacked = unpack_tools_archive(test::make_archive(entries), dir.path(), MAX);
    if (c.fits) {
      EXPECT_TRUE(unpacked) << unpacked.error();
    } else {
      ASSERT_FALSE(unpacked) << c.sizes.size();
      EXPECT_EQ(unpacked.error(), "Archive invalide : plus de 1 Mio une fois décompressée");
    }
  }
}

TEST(ToolsRelease, TheVariableReplacesListingAndDigestTogether) {
  EXPECT_EQ(default_tools_release().listing_url, "https://api.github.com/repos/Genymobile/scrcpy/releases/tags/v4.1");
  EXPECT_EQ(default_tools_release().sha256, "ad56ae8bfeedf41e824945c11dbf55fcb092b3e615b9b486f48a50e30d389635");
  const std::string digest(64, 'A');
  setenv("OSKELT_SCRCPY_RELEASE", ("http://127.0.0.1:9/l " + digest).c_str(), 1);
  auto release = tools_release_from_environment();
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->listing_url, "http://127.0.0.1:9/l");
  EXPECT_EQ(release->sha256, std::string(64, 'a'));
  for (const char* bad : {"http://127.0.0.1:9/l", "http://127.0.0.1:9/l abc", "", ("u " + digest + " x").c_str()}) {
    setenv("OSKELT_SCRCPY_RELEASE", bad, 1);
    auto refused = tools_release_from_environment();
    ASSERT_FALSE(refused) << bad;
    EXPECT_TRUE(refused.error().starts_with("OSKELT_SCRCPY_RELEASE : ")) << refused.error();
  }
  unsetenv("OSKELT_SCRCPY_RELEASE");
  EXPECT_EQ(tools_release_from_environment()->listing_url, default_tools_release().listing_url);
}

TEST_F(PhoneToolsTest, InstallsTheReleaseOnceWithItsExecutableBits) {
  for (auto format : {ArchiveFormat::tar_gz, ArchiveFormat::zip}) {
    fs::remove_all(phone.tools_dir);
    publish(test::make_archive(test::release_entries(), format));
    const int before = server.listing_requests();
    auto installed = ensure();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(server.listing_requests(), before + 1);
    EXPECT_EQ(server.last_user_agent(), "Oskelt-app");
    EXPECT_TRUE(phone_tools_installed(phone));
    EXPECT_EQ(read_whole_file(adb_path(phone)), test::fake_adb_script());
    const auto perms = [&](const char* name) { return fs::status(phone.tools_dir / name).permissions() & fs::perms::all; };
    EXPECT_EQ(perms("adb"), fs::perms(0755));
    EXPECT_EQ(perms("scrcpy"), fs::perms(0755));
    EXPECT_EQ(perms("scrcpy-server"), fs::perms(0644));
    EXPECT_FALSE(fs::exists(temp()));
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "Recherche de scrcpy…");
    EXPECT_EQ(labels.back(), "Installation…");
    EXPECT_EQ(download_labels(labels).back(), "Téléchargement des outils du téléphone… 100 %");

    // Installed: no request and no report at all.
    ASSERT_TRUE(ensure());
    EXPECT_EQ(server.listing_requests(), before + 1);
    EXPECT_TRUE(labels.empty());
  }
}

TEST_F(PhoneToolsTest, AssetsAreTriedInOrderAndOnlyTheLinuxBuildMatches) {
  const std::string archive = test::make_archive(test::release_entries());
  server.set_archive(archive);
  phone.release.sha256 = sha256_hex(archive);
  const auto asset = [&](const std::string& name, const nlohmann::json& url) {
    return test::release_asset(name, url, archive.size());
  };
  server.set_listing(test::release_listing({
      asset("scrcpy-win64-v4.1.zip", server.url("/nothing")),
      asset("scrcpy-linux-x86_64-v4.1.tar.xz", server.url("/nothing")),
      asset("scrcpy-linux-aarch64-v4.1.tar.gz", server.url("/nothing")),
      {{"name", 5}},
      asset("scrcpy-linux-x86_64-v4.1.tar.gz", server.archive_url()),
      asset("scrcpy-linux-x86_64-v4.2.tar.gz", server.url("/nothing")),
  }));
  auto installed = ensure();
  EXPECT_TRUE(installed) << installed.error();

  // The first matching name is the one chosen, with or without its address.
  fs::remove_all(phone.tools_dir);
  server.set_listing(test::release_listing({asset("scrcpy-linux-x86_64-v4.1.tar.gz", nullptr),
                                            asset("scrcpy-linux-x86_64-v4.2.tar.gz", server.archive_url())}));
  installed = ensure();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "Lien de téléchargement manquant");
}

TEST_F(PhoneToolsTest, ListingFailuresGiveTheirTexts) {
  struct Case {
    std::string listing;
    ServeFault fault;
    std::string expected;  // the whole text, or its beginning when it ends with ": "
  };
  const std::string linux_name = TOP + ".tar.gz";
  const Case cases[] = {
      {"{}", ServeFault::not_found, "Impossible de joindre GitHub : "},
      {"{}", ServeFault::slow, "Impossible de joindre GitHub : "},
      // The JSON reader's text alone: a short reason and its place.
      {"<html>rate limited</html>", ServeFault::none, "invalid literal at line 1 column 1"},
      {R"({"assets":[]} [])", ServeFault::none, "unexpected '['; expected end of input at line 1 column 15"},
      {R"({"assets":{}})", ServeFault::none, "Version Linux de scrcpy introuvable"},
      {R"({"message":"Not Found"})", ServeFault::none, "Version Linux de scrcpy introuvable"},
      {test::release_listing({test::release_asset("scrcpy-win64-v4.1.zip", "http://127.0.0.1:9/x", 1)}),
       ServeFault::none, "Version Linux de scrcpy introuvable"},
      {test::release_listing({test::release_asset(linux_name, 42, 1)}), ServeFault::none,
       "Lien de téléchargement manquant"},
  };
  install_earlier();
  fs::remove(adb_path(phone));  // lost: the next phone action installs afresh
  server.set_slow_ms(3000);
  for (const auto& c : cases) {
    server.set_listing(c.listing);
    server.set_listing_fault(c.fault);
    phone.limits.listing_limit = c.fault == ServeFault::slow ? 300ms : 20s;
    auto result = ensure();
    ASSERT_FALSE(result) << c.listing;
    if (c.expected.ends_with(": ")) {
      EXPECT_NE(result.error().find(c.expected), std::string::npos) << result.error();
    } else {
      EXPECT_EQ(result.error(), c.expected);
    }
    EXPECT_TRUE(earlier_intact()) << c.listing;
    EXPECT_EQ(server.archive_requests(), 0);
  }
}

TEST_F(PhoneToolsTest, DownloadFailuresGiveTheirTexts) {
  const std::string archive = test::make_archive(test::release_entries());
  install_earlier();
  fs::remove(scrcpy_path(phone));
  server.set_slow_ms(3000);
  struct Case {
    ServeFault fault;
    std::size_t max;
    std::string prefix;
  };
  const Case cases[] = {
      {ServeFault::not_found, 1u << 20, "Téléchargement impossible : "},
      {ServeFault::slow, 1u << 20, "Téléchargement impossible : "},
      {ServeFault::cut_body, 1u << 20, "Téléchargement interrompu : "},
      {ServeFault::none, 1000, "Téléchargement interrompu : l'archive dépasse 1000 octets"},
  };
  for (const auto& c : cases) {
    publish(archive);
    server.set_archive_fault(c.fault);
    phone.limits.archive_max = c.max;
    phone.limits.download_limit = c.fault == ServeFault::slow ? 500ms : 20s;
    auto result = ensure();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(c.prefix)) << result.error();
    EXPECT_GT(result.error().size(), std::string("Téléchargement impossible : ").size()) << result.error();
    EXPECT_TRUE(earlier_intact());
    EXPECT_FALSE(fs::exists(temp()));
  }
}

TEST_F(PhoneToolsTest, ProgressFollowsTheAnnouncedSize) {
  // Enough bytes that the download comes in several pieces.
  const std::string archive =
      test::make_archive(test::release_entries({{TOP + "/noise", noise(600u << 10)}}), ArchiveFormat::zip);
  struct Case {
    nlohmann::json size;
    const char* last;
  };
  const Case cases[] = {
      {nullptr, "0 %"},
      {-5, "0 %"},
      {static_cast<double>(archive.size()) + 0.5, "0 %"},
      {archive.size() / 2, "200 %"},
  };
  for (const auto& c : cases) {
    fs::remove_all(phone.tools_dir);
    publish(archive, c.size);
    ASSERT_TRUE(ensure());
    const auto reports = download_labels(labels);
    ASSERT_GE(reports.size(), 2u) << c.size;
    EXPECT_EQ(reports.back(), std::string("Téléchargement des outils du téléphone… ") + c.last) << c.size;
    if (std::string(c.last) == "0 %") {
      for (const auto& r : reports) EXPECT_TRUE(r.ends_with(" 0 %")) << r;
    }
  }
}

TEST_F(PhoneToolsTest, AWrongDigestTouchesNothing) {
  install_earlier();
  fs::remove(adb_path(phone));
  fs::create_directories(temp());
  test::write_text(temp() / "left", "x");
  publish(test::make_archive(test::release_entries()));
  phone.release.sha256 = sha256_hex("another archive");
  auto result = ensure();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "L'archive de scrcpy téléchargée n'est pas celle attendue (empreinte SHA-256 différente)");
  EXPECT_TRUE(earlier_intact());
  EXPECT_TRUE(fs::exists(temp() / "left"));
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Installation…"), 0);
}

TEST_F(PhoneToolsTest, ArchivesThatCannotBeInstalledLeaveTheEarlierTools) {
  const std::string release = test::make_archive(test::release_entries());
  const std::string big = test::make_archive(test::release_entries({{TOP + "/noise", noise(600u << 10)}}));
  struct Case {
    std::string name;
    std::string archive;
    std::string expected;  // whole text, or its beginning when it ends with ": "
  };
  const Case cases[] = {
      {"not an archive", "this is no archive at all, just some text", "Archive invalide : "},
      {"cut short", big.substr(0, big.size() / 2), ""},
      {"no top folder", test::make_archive({{"adb", test::fake_adb_script(), Type::file, 0755},
                                            {"scrcpy", test::fake_scrcpy_script(), Type::file, 0755}}),
       "L'archive scrcpy ne contient pas adb et scrcpy"},
      {"no scrcpy", test::make_archive({{TOP + "/adb", "x", Type::file, 0755}}),
       "L'archive scrcpy ne contient pas adb et scrcpy"},
      {"scrcpy as a link", test::make_archive({{TOP + "/adb", "x", Type::file, 0755}, {TOP + "/scrcpy", "/bin/sh", Type::symlink}}),
       "L'archive scrcpy ne contient pas adb et scrcpy"},
  };
  install_earlier();
  fs::remove(adb_path(phone));
  for (const auto& c : cases) {
    publish(c.archive);
    auto result = ensure();
    ASSERT_FALSE(result) << c.name;
    if (c.expected.ends_with(": ")) {
      EXPECT_TRUE(result.error().starts_with(c.expected)) << result.error();
    } else if (!c.expected.empty()) {
      EXPECT_EQ(result.error(), c.expected) << c.name;
    }
    EXPECT_FALSE(result.error().empty()) << c.name;
    EXPECT_TRUE(earlier_intact()) << c.name;
  }
}

TEST_F(PhoneToolsTest, AHostileArchiveWritesNothingOutsideAndCreatesNoLinks) {
  const fs::path outside = dir / "outside";
  fs::create_directories(outside);
  for (auto format : {ArchiveFormat::tar_gz, ArchiveFormat::zip}) {
    std::vector<ArchiveEntry> hostile{
        {TOP + "/../escaped.txt", "x"},
        {"../escaped.txt", "x"},
        {(outside / "absolute.txt").string(), "x"},
        {TOP + "/../../outside/climbed.txt", "x"},
        {TOP + "/link", outside.string(), Type::symlink},
        {TOP + "/link/through.txt", "x"},
        {TOP + "/lib/", "", Type::folder, 0755},
        {TOP + "/lib/deep/file", "deep"},
    };
    if (format == ArchiveFormat::tar_gz) hostile.push_back({TOP + "/hard", "/etc/hostname", Type::hardlink});
    fs::remove_all(dir / "data");
    publish(test::make_archive(test::release_entries(hostile), format));
    auto installed = ensure();
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_FALSE(fs::is_symlink(phone.tools_dir / "link"));
    EXPECT_TRUE(fs::is_regular_file(phone.tools_dir / "link" / "through.txt"));
    EXPECT_FALSE(fs::exists(phone.tools_dir / "hard"));
    EXPECT_EQ(read_whole_file(phone.tools_dir / "lib" / "deep" / "file"), std::optional<std::string>("deep"));
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(dir / "data")) top.push_back(e.path().filename().string());
    EXPECT_EQ(top, std::vector<std::string>{"scrcpy"});
  }
}

TEST_F(PhoneToolsTest, ALostProgramReinstallsTheWholeFolder) {
  install_earlier();
  fs::remove(scrcpy_path(phone));
  fs::create_directories(temp());
  test::write_text(temp() / "stale", "left by a failed attempt");
  publish(test::make_archive(test::release_entries()));
  ASSERT_TRUE(ensure());
  EXPECT_TRUE(phone_tools_installed(phone));
  EXPECT_FALSE(fs::exists(phone.tools_dir / "scrcpy.log"));
  EXPECT_FALSE(fs::exists(phone.tools_dir / "stale"));
  EXPECT_FALSE(fs::exists(temp()));
}

// A second installation while one downloads waits for it instead of sharing its temporary folder,
// then finds the tools in place: one download, both calls succeed.
TEST_F(PhoneToolsTest, ASecondInstallationWaitsForTheOneUnderWay) {
  publish(test::make_archive(test::release_entries()));
  std::promise<void> downloading, release_first;
  bool held = false;
  const PhoneProgress hold_first = [&](const std::string& label) {
    if (held || !label.starts_with("Téléchargement")) return;
    held = true;
    downloading.set_value();
    release_first.get_future().wait();
  };
  auto first = std::async(std::launch::async, [&] { return ensure_phone_tools(phone, hold_first); });
  downloading.get_future().wait();

  std::promise<std::string> second_label;
  bool told = false;
  const PhoneProgress second_report = [&](const std::string& label) {
    if (!std::exchange(told, true)) second_label.set_value(label);
  };
  auto second = std::async(std::launch::async, [&] { return ensure_phone_tools(phone, second_report); });
  EXPECT_EQ(second_label.get_future().get(), "Installation des outils du téléphone déjà en cours…");
  release_first.set_value();

  const auto a = first.get(), b = second.get();
  EXPECT_TRUE(a) << a.error();
  EXPECT_TRUE(b) << b.error();
  EXPECT_EQ(server.archive_requests(), 1);
  EXPECT_TRUE(phone_tools_installed(phone));
  EXPECT_FALSE(fs::exists(temp()));
}
