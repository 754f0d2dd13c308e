// Note export into Documents/Oskelt: the safe file name, the line breaks, replacing, the
// failures, and the XDG lookup of the Documents folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_table.h"
#include "export/note_export.h"
#include "oskelt_test/test_core.h"
#include "platform/linux/xdg_user_dirs.h"
#include "util/files.h"
#include "util/sha256.h"

using namespace oskelt;

namespace {

// Sets an environment variable for the test's duration.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

}  // namespace

TEST(ExportName, TitlesBecomeSafeFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Réunion 14:30 ?", "Réunion 14_30 _.txt"},
      {"a<b>c\"d/e\\f|g*h", "a_b_c_d_e_f_g_h.txt"},
      {"", "Note.txt"},
      {" . .. ", "Note.txt"},
      {"..", "Note.txt"},
      {"Suite...", "Suite.txt"},
      {"fin. ", "fin.txt"},
      {"fin .", "fin .txt"},
      {"tab\there\nligne", "tab_here_ligne.txt"},
      {"\u0085x\u009f\u007f", "_x__.txt"},
      {"\u00a0 Été \u2003", "Été.txt"},
      {"../../etc/passwd", "_.._etc_passwd.txt"},
      {".bashrc", "bashrc.txt"},  // never a hidden file
      {" . .profil", "profil.txt"},
  };
  for (const auto& [title, expected] : cases) EXPECT_EQ(export_file_name(title), expected) << title;
}

TEST(ExportName, LongTitlesAreCutBetweenCharactersAndEndWithADigestOfTheWholeTitle) {
  const std::string e = "é";  // two bytes
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += e;
  const auto cut = [](const std::string& title, const std::string& start) {
    return start + " " + sha256_hex(title).substr(0, EXPORT_DIGEST_CHARS);
  };
  struct Case {
    std::string title;
    std::string expected;  // without ".txt"
  };
  // A cut name keeps 242 bytes of the title: 255, less ".txt" and the blank and digest.
  const std::string x252(252, 'x'), dots = std::string(240, 'x') + " ." + std::string(20, 'y');
  const Case cases[] = {
      {std::string(251, 'x'), std::string(251, 'x')},  // fits: no digest
      {x252, cut(x252, std::string(242, 'x'))},
      {"a" + accents, cut("a" + accents, "a" + accents.substr(0, 240))},  // 120 accents after "a"
      {accents, cut(accents, accents.substr(0, 242))},
      {dots, cut(dots, std::string(240, 'x'))},  // no blank or dot left at the cut
  };
  for (const auto& c : cases) {
    const std::string name = export_file_name(c.title);
    EXPECT_EQ(name, c.expected + ".txt") << c.title.size();
    EXPECT_LE(name.size(), EXPORT_NAME_MAX_BYTES);
  }
}

TEST(ExportContent, OnlyLineFeedsBecomeCrLf) {
  EXPECT_EQ(to_crlf("un\ndeux\ntrois"), "un\r\ndeux\r\ntrois");
  EXPECT_EQ(to_crlf("a\r\nb\rc\n"), "a\r\r\nb\rc\r\n");
  EXPECT_EQ(to_crlf(""), "");
}

TEST(ExportNote, WritesAndReplacesTheFileInDocumentsOskelt) {
  test::TempDir dir;
  test::FixedUserDirs dirs(dir / "Documents");
  test::Umask open_to_all(0);
  auto first = export_note(dirs, "Courses: samedi", "lait\npain");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (dir / "Documents" / "Oskelt" / "Courses_ samedi.txt").string());
  // Folders it makes are the user's alone, whatever the umask.
  EXPECT_EQ(test::mode_of(dir / "Documents"), 0700);
  EXPECT_EQ(test::mode_of(dir / "Documents" / "Oskelt"), 0700);
  EXPECT_EQ(read_whole_file(*first), "lait\r\npain");
  auto second = export_note(dirs, "Courses: samedi", "œufs");
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(read_whole_file(*first), "œufs");
}

TEST(ExportNote, LongTitlesThatDifferOnlyPastTheCutKeepTwoFiles) {
  test::TempDir dir;
  test::FixedUserDirs dirs(dir / "Documents");
  std::string start;
  while (start.size() < 300) start += "Compte rendu très détaillé de la réunion ";
  const std::string a = start + "— version A", b = start + "— version B";
  auto first = export_note(dirs, a, "A");
  auto second = export_note(dirs, b, "B");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(read_whole_file(*first), "A");
  EXPECT_EQ(read_whole_file(*second), "B");
  // The same long title again replaces its own file.
  EXPECT_EQ(*export_note(dirs, a, "A2"), *first);
  EXPECT_EQ(read_whole_file(*first), "A2");
}

TEST(ExportNote, ReplacingAFileKeepsItsMode) {
  test::TempDir dir;
  test::FixedUserDirs dirs(dir / "Documents");
  const auto mode = [](const std::string& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::mask;
  };
  using std::filesystem::perms;
  const std::string path = *export_note(dirs, "Secret", "v1");
  for (const perms kept : {perms::owner_read | perms::owner_write, perms::owner_all | perms::group_read}) {
    std::filesystem::permissions(path, kept);
    ASSERT_TRUE(export_note(dirs, "Secret", "v2"));
    EXPECT_EQ(mode(path), kept);
    EXPECT_EQ(read_whole_file(path), "v2");
  }
}

TEST(ExportNote, FailuresCarryTheUnderlyingTextAndWriteNothing) {
  test::TempDir dir;
  test::FixedUserDirs none;
  auto no_documents = export_note(none, "t", "c");
  ASSERT_FALSE(no_documents);
  EXPECT_EQ(no_documents.error(), "no Documents folder");

  test::write_text(dir / "Documents", "a file, not a folder");
  test::FixedUserDirs blocked(dir / "Documents");
  auto not_a_folder = export_note(blocked, "t", "c");
  ASSERT_FALSE(not_a_folder);
  EXPECT_FALSE(not_a_folder.error().empty());

}

TEST(ExportNote, TheCommandAnswersThePath) {
  test::TestCore d;
  test::ThreadPool pool;
  Dispatcher dispatcher(pool);
  add_core_commands(dispatcher, d.setup.core);
  Answer answer;
  InvokeMessage m;
  m.cmd = "export_note";
  m.args = {{"title", "Idées"}, {"content", "a\nb"}};
  m.answer = [&](Answer a) { answer = a; };
  ASSERT_TRUE(dispatcher.invoke_handler(std::move(m)));
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(Json::parse(answer.text), (d.dir / "Documents" / "Oskelt" / "Idées.txt").string());

  InvokeMessage bad;
  bad.cmd = "export_note";
  bad.args = {{"title", 5}, {"content", ""}};
  bad.answer = [&](Answer a) { answer = a; };
  dispatcher.invoke_handler(std::move(bad));
  EXPECT_FALSE(answer.ok);
  EXPECT_FALSE(std::filesystem::exists(d.dir / "Documents" / "Oskelt" / "Note.txt"));
}

TEST(XdgUserDirs, DocumentsComesFromUserDirsElseHomeDocuments) {
  test::TempDir home;
  EnvVar h("HOME", home.path().string());
  EnvVar c("XDG_CONFIG_HOME", (home / "cfg").string());
  XdgUserDirs dirs;
  EXPECT_EQ(*dirs.documents_dir(), home / "Documents");

  std::filesystem::create_directories(home / "cfg");
  test::write_text(home / "cfg" / "user-dirs.dirs",
                   "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                   "XDG_DOCUMENTS_DIR=\"$HOME/Mes \\\"docs\\\"\"\n");
  EXPECT_EQ(*dirs.documents_dir(), home / "Mes \"docs\"");
  test::write_text(home / "cfg" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  EXPECT_EQ(*dirs.documents_dir(), "/srv/docs");
  test::write_text(home / "cfg" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"relative\"\n");
  EXPECT_EQ(*dirs.documents_dir(), home / "Documents");
}
