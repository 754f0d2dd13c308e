#include "oskelt_test/release_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "oskelt_test/fakes.h"
#include "util/files.h"

namespace oskelt::test {

namespace {

la_ssize_t append_out(archive*, void* out, const void* data, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

void check(archive* a, int rc) {
  if (rc < ARCHIVE_WARN) throw std::runtime_error(std::string("archive maker: ") + archive_error_string(a));
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string make_archive(const std::vector<ArchiveEntry>& entries, ArchiveFormat format) {
  std::string out;
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
  if (format == ArchiveFormat::zip) {
    check(a.get(), archive_write_set_format_zip(a.get()));
  } else {
    check(a.get(), archive_write_set_format_pax_restricted(a.get()));
    check(a.get(), archive_write_add_filter_gzip(a.get()));
  }
  check(a.get(), archive_write_open(a.get(), &out, nullptr, append_out, nullptr));
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
    archive_entry_set_mtime(entry.get(), 1'700'000'000, 0);
    switch (e.type) {
      case ArchiveEntry::Type::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
        break;
      case ArchiveEntry::Type::folder: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
      case ArchiveEntry::Type::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), e.content.c_str());
        break;
      case ArchiveEntry::Type::hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), e.content.c_str());
        break;
      case ArchiveEntry::Type::fifo: archive_entry_set_filetype(entry.get(), AE_IFIFO); break;
      case ArchiveEntry::Type::device:
        archive_entry_set_filetype(entry.get(), AE_IFCHR);
        archive_entry_set_rdev(entry.get(), makedev(1, 3));
        break;
    }
    check(a.get(), archive_write_header(a.get(), entry.get()));
    if (e.type == ArchiveEntry::Type::file && !e.content.empty())
      if (archive_write_data(a.get(), e.content.data(), e.content.size()) < 0) check(a.get(), ARCHIVE_FATAL);
  }
  check(a.get(), archive_write_close(a.get()));
  return out;
}

std::string fake_adb_script() {
  return "#!/bin/sh\n"
         "# A fake adb for tests: notes the call, then answers as adb.scenario beside it says.\n"
         "here=$(dirname \"$0\")\n"
         "printf '%s\\n' \"$*\" >> \"$here/adb.calls\"\n"
         "[ -f \"$here/adb.scenario\" ] && . \"$here/adb.scenario\"\n"
         "exit 0\n";
}

std::string fake_scrcpy_script() {
  return "#!/bin/sh\n"
         "# A fake scrcpy for tests: notes its arguments and ADB, then does what scrcpy.scenario says.\n"
         "here=$(dirname \"$0\")\n"
         "printf '%s\\n' \"$@\" > \"$here/scrcpy.args\"\n"
         "printf '%s\\n' \"$ADB\" > \"$here/scrcpy.adb\"\n"
         "[ -f \"$here/scrcpy.scenario\" ] && . \"$here/scrcpy.scenario\"\n"
         "exit 0\n";
}

std::vector<ArchiveEntry> release_entries(const std::vector<ArchiveEntry>& extra) {
  const std::string top = RELEASE_TOP;
  std::vector<ArchiveEntry> entries{
      {top + "/", "", ArchiveEntry::Type::folder, 0755},
      {top + "/adb", fake_adb_script(), ArchiveEntry::Type::file, 0755},
      {top + "/scrcpy", fake_scrcpy_script(), ArchiveEntry::Type::file, 0755},
      {top + "/scrcpy-server", "server", ArchiveEntry::Type::file, 0644},
  };
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

void install_fake_tools(const std::filesystem::path& tools_dir) {
  std::filesystem::create_directories(tools_dir);
  for (const auto& [name, script] : {std::pair{"adb", fake_adb_script()}, std::pair{"scrcpy", fake_scrcpy_script()}}) {
    write_text(tools_dir / name, script);
    std::filesystem::permissions(tools_dir / name, std::filesystem::perms(0755));
  }
}

AdbScenario& AdbScenario::answer(const std::string& args, const std::string& out, const std::string& err) {
  std::string body = "printf '%s' " + shell_quote(out);
  if (!err.empty()) body += "; printf '%s' " + shell_quote(err) + " >&2";
  return script(args, body);
}

AdbScenario& AdbScenario::hang(const std::string& args) {
  return script(args, "sleep 600 & echo $! > \"$here/adb.hung\"; wait");
}

AdbScenario& AdbScenario::flood(const std::string& args, std::size_t bytes) {
  const std::string n = std::to_string(bytes);
  return script(args, "head -c " + n + " /dev/zero | tr '\\0' o; head -c " + n + " /dev/zero | tr '\\0' e >&2");
}

AdbScenario& AdbScenario::script(const std::string& args, const std::string& commands) {
  cases_.emplace_back(args, commands);
  return *this;
}

std::string AdbScenario::text() const {
  std::string text = "case \"$*\" in\n";
  for (const auto& [args, body] : cases_) text += shell_quote(args) + ") " + body + " ;;\n";
  return text + "esac\n";
}

void AdbScenario::write(const std::filesystem::path& tools_dir) const { write_text(tools_dir / "adb.scenario", text()); }

std::vector<std::string> adb_calls(const std::filesystem::path& tools_dir) {
  std::vector<std::string> lines;
  std::istringstream in(read_whole_file(tools_dir / "adb.calls").value_or(""));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace oskelt::test
