#pragma once
// Release archives made by the tests with libarchive, hostile ones included (names with "..",
// absolute names, links), and the fake adb and scrcpy they carry. The fake tools are shell
// scripts that answer from a scenario file beside them and note how they were called there:
//   adb.calls      one line per adb call, its arguments joined by blanks
//   adb.hung       the pid of the sleep a hanging adb call started
//   scrcpy.args    scrcpy's arguments, one a line;  scrcpy.adb  its ADB variable
//   scrcpy.pid     the pid of a scrcpy that keeps running; scrcpy.ended once it was terminated

#include <filesystem>
#include <string>
#include <vector>

namespace oskelt::test {

struct ArchiveEntry {
  enum class Type { file, folder, symlink, hardlink, fifo, device };
  std::string name;
  std::string content;  // a file's bytes; a link's target
  Type type = Type::file;
  int mode = 0644;
};

enum class ArchiveFormat { tar_gz, zip };

std::string make_archive(const std::vector<ArchiveEntry>& entries, ArchiveFormat format = ArchiveFormat::tar_gz);

inline constexpr const char* RELEASE_TOP = "scrcpy-linux-x86_64-v4.1";

std::string fake_adb_script();
std::string fake_scrcpy_script();

// The release as published: its top folder with adb, scrcpy and scrcpy-server, then `extra`.
std::vector<ArchiveEntry> release_entries(const std::vector<ArchiveEntry>& extra = {});

// Writes the fake adb and scrcpy into the folder as an installation would leave them.
void install_fake_tools(const std::filesystem::path& tools_dir);

// The fake adb's answers, as a shell fragment; an unlisted call prints nothing.
class AdbScenario {
 public:
  // adb called with exactly these arguments (joined by blanks) prints `out`, then `err` on
  // its standard error.
  AdbScenario& answer(const std::string& args, const std::string& out, const std::string& err = "");
  // It never answers: it sleeps (noting the sleep's pid in adb.hung) until it is killed.
  AdbScenario& hang(const std::string& args);
  // It writes `bytes` bytes of 'o' to its output and as many of 'e' to its error.
  AdbScenario& flood(const std::string& args, std::size_t bytes);
  // It runs these shell commands ($here is the tools folder).
  AdbScenario& script(const std::string& args, const std::string& commands);
  std::string text() const;
  void write(const std::filesystem::path& tools_dir) const;

 private:
  std::vector<std::pair<std::string, std::string>> cases_;
};

// scrcpy.scenario texts.
inline constexpr const char* SCRCPY_ENDS_WELL = "exit 0\n";
inline constexpr const char* SCRCPY_FAILS =
    "echo 'INFO: scrcpy 4.1'\necho 'ERROR: Could not find any ADB device' >&2\nexit 1\n";
// Runs until terminated (at most two minutes, should a test forget it); its pid is written once
// it is ready to be told.
inline constexpr const char* SCRCPY_KEEPS_RUNNING =
    "trap 'echo terminated > \"$here/scrcpy.ended\"; exit 0' TERM\n"
    "echo $$ > \"$here/scrcpy.pid\"\n"
    "i=0; while [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\nexit 0\n";

// The lines of adb.calls (none before the first call).
std::vector<std::string> adb_calls(const std::filesystem::path& tools_dir);

}  // namespace oskelt::test
