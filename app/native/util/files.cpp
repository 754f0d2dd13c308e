#include "util/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace oskelt {

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buffer).str();
}

namespace {

// A short name beside the target, unique in this process: the final name may use the whole
// length a file name can have, and two writers of one file never share a temporary file.
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  const std::string name = ".oskelt-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
  return path.parent_path() / name;
}

// The file a chain of symbolic links ends at (which may not exist yet); the path itself when it
// is no link.
Result<std::filesystem::path> link_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(at, ec)) return at;
    if (hops == 40) return Error{std::strerror(ELOOP)};
    const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
    if (ec) return Error{ec.message()};
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
}

Error failed(const std::filesystem::path& temp, int fd) {
  const std::string why = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  ::unlink(temp.c_str());
  return Error{why};
}

// Takes group's and others' bits away and leaves the owner's as they are (a folder the user
// made read-only stays so).
Result<bool> keep_owner_bits(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? Result<bool>(true) : Result<bool>(Error{std::strerror(errno)});
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), st.st_mode & 0700) != 0) return Error{std::strerror(errno)};
  return true;
}

}  // namespace

Result<bool> write_whole_file(const std::filesystem::path& link, std::string_view content, FileAccess access) {
  const auto target = link_target(link);
  if (!target) return Error{target.error()};
  const std::filesystem::path& path = *target;
  const std::filesystem::path temp = temporary_beside(path);
  const bool owner_only = access == FileAccess::private_to_user;
  // A shared file that is replaced keeps the mode its owner gave it; the temporary file is the
  // owner's alone until it has that mode.
  struct stat existing {};
  const bool keep_mode = !owner_only && ::stat(path.c_str(), &existing) == 0;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only || keep_mode ? 0600 : 0644);
  if (fd < 0) return Error{std::strerror(errno)};
  // The umask may take more than group and others' bits; a private file is exactly 0600.
  if (owner_only && ::fchmod(fd, 0600) != 0) return failed(temp, fd);
  if (keep_mode && ::fchmod(fd, existing.st_mode & 0777) != 0) return failed(temp, fd);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(temp, fd);
    }
    done += static_cast<std::size_t>(n);
  }
  // A full disk may only show when the data reaches it: the file replaces the old one only then.
  if (::fsync(fd) != 0) return failed(temp, fd);
  if (::close(fd) != 0) return failed(temp, -1);
  if (::rename(temp.c_str(), path.c_str()) != 0) return failed(temp, -1);
  return true;
}

Result<bool> create_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path at;
  for (const auto& part : folder.lexically_normal()) {
    at /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(at.c_str(), 0700) == 0) {
      if (::chmod(at.c_str(), 0700) != 0) return Error{std::strerror(errno)};  // the umask may take more
    } else if (errno != EEXIST) {
      return Error{std::strerror(errno)};
    }
  }
  return true;
}

Result<bool> make_private_folder(const std::filesystem::path& folder) {
  if (auto created = create_private_folders(folder); !created) return created;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return Error{std::strerror(errno)};
  if (!S_ISDIR(st.st_mode)) return Error{"ce n'est pas un dossier"};
  // As root, chmod would succeed on anyone's folder: the owner is looked at first.
  if (st.st_uid != ::getuid()) return Error{"il appartient à un autre utilisateur"};
  return keep_owner_bits(folder);
}

Result<bool> make_private_file(const std::filesystem::path& path) { return keep_owner_bits(path); }

}  // namespace oskelt
