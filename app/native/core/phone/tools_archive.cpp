#include "phone/tools_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "util/text.h"

namespace oskelt {

namespace {

// The name's components at '/', without empty and "." ones.
std::vector<std::string_view> components(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

bool climbs_out(const std::vector<std::string_view>& parts) {
  int depth = 0;
  for (auto part : parts)
    if ((part == ".." ? --depth : ++depth) < 0) return true;
  return false;
}

std::string system_error(const std::filesystem::path& path) { return std::strerror(errno) + (" : " + path.string()); }

struct Budget {
  std::size_t max;   // the whole unpacked size allowed
  std::size_t left;  // what the entries written so far left of it
};

std::string too_big_text(const Budget& budget) {
  return "Archive invalide : plus de " + size_text(budget.max) + " une fois décompressée";
}

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

std::string reader_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "erreur de lecture de l'archive";
}

// Copies the entry's content into a new file, counting it against the bytes still allowed.
Result<bool> write_entry_file(archive* a, archive_entry* entry, const std::filesystem::path& target,
                              Budget& budget) {
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return Error{ec.message() + " : " + target.parent_path().string()};
  // The archive's permission bits under the umask, without set-id bits and never writable by
  // group or others; the owner can always rewrite it.
  const mode_t mode = ((archive_entry_perm(entry) & 0777) | 0600) & ~mode_t{022};
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return Error{system_error(target)};
  const auto fail = [fd](std::string why) {
    ::close(fd);
    return Error{std::move(why)};
  };
  char buffer[65536];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n < 0) return fail(reader_text(a));
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > budget.left) return fail(too_big_text(budget));
    budget.left -= static_cast<std::size_t>(n);
    for (la_ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return fail(system_error(target));
      done += w;
    }
  }
  // On the disk before the folder is renamed into place: a power loss must not leave an
  // installed tool of zero length.
  if (::fsync(fd) != 0) return fail(system_error(target));
  if (::close(fd) != 0) return Error{system_error(target)};
  return true;
}

Result<bool> sync_one_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error{system_error(folder)};
  const bool synced = ::fsync(fd) == 0;
  const std::string why = synced ? "" : system_error(folder);
  ::close(fd);
  if (!synced) return Error{why};
  return true;
}

// The folder and every folder below it, so that the entries' names are on the disk too.
Result<bool> sync_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec))
      if (auto synced = sync_one_folder(it->path()); !synced) return synced;
  if (ec) return Error{ec.message() + " : " + folder.string()};
  return sync_one_folder(folder);
}

}  // namespace

bool is_safe_relative_path(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  return !climbs_out(components(name));
}

std::optional<std::filesystem::path> entry_target(std::string_view name) {
  if (!is_safe_relative_path(name)) return std::nullopt;
  auto parts = components(name);
  if (parts.size() < 2) return std::nullopt;
  parts.erase(parts.begin());
  if (climbs_out(parts)) return std::nullopt;
  std::filesystem::path rest;
  for (auto part : parts) rest /= std::string(part);
  return rest.lexically_normal();
}

Result<bool> map_archive_error(Result<bool> opened) {
  if (!opened) return Error{"Archive invalide : " + opened.error()};
  return opened;
}

Result<bool> unpack_tools_archive(std::string_view bytes, const std::filesystem::path& folder, std::size_t max_unpacked) {
  Budget budget{max_unpacked, max_unpacked};
  ArchivePtr a(archive_read_new(), archive_read_free);
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_format_tar(a.get());
  auto opened = archive_read_open_memory(a.get(), bytes.data(), bytes.size()) == ARCHIVE_OK
                    ? Result<bool>(true)
                    : Result<bool>(Error{reader_text(a.get())});
  if (auto mapped = map_archive_error(std::move(opened)); !mapped) return mapped;

  for (;;) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) return sync_folders(folder);
    if (rc < ARCHIVE_WARN) return Error{reader_text(a.get())};

    const char* raw = archive_entry_pathname(entry);
    const std::string_view name = raw ? raw : "";
    const auto rest = entry_target(name);
    const auto type = archive_entry_filetype(entry);
    const bool is_folder = type == AE_IFDIR || name.ends_with('/') || name.ends_with('\\');
    // Links could point outside; pipes and devices are no part of a release.
    if (!rest || (!is_folder && type != AE_IFREG) || archive_entry_hardlink(entry)) continue;
    const auto target = folder / *rest;
    if (is_folder) {
      std::error_code ec;
      std::filesystem::create_directories(target, ec);
      if (ec) return Error{ec.message() + " : " + target.string()};
      continue;
    }
    if (auto written = write_entry_file(a.get(), entry, target, budget); !written) return written;
  }
}

}  // namespace oskelt
