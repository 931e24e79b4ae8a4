/*
 * POSIX form of the whole-file saves. WriteFileAtomic follows links to the real target, creates an
 * exclusive temporary file beside it, writes and fsyncs it, renames it over the target and syncs
 * the folder. ReplaceFileDurably is that last rename-and-sync step alone. Errors are
 * generic-category codes made from errno.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Name collisions with another writer are retried this often before the save gives up.
constexpr int CreateAttempts = 16;

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return LastError();
    // A write that takes no bytes would loop for ever, so it counts as an I/O error.
    if (count == 0) return std::make_error_code(std::errc::io_error);
    done += static_cast<std::size_t>(count);
  }
  return {};
}

// The rename is only on the disk once the folder's entry is; some file systems cannot sync a folder and say so,
// which costs nothing but that guarantee.
void SyncFolder(const std::filesystem::path& file) {
  // A bare file name lives in the current folder.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                TFileAccess access) {
  std::error_code error;
  const std::filesystem::path target = FollowLinks(path, error);
  if (error) return error;
  // The 0600 or 0666 asked for here is narrowed further by the process umask at creation.
  mode_t mode = access == TFileAccess::OwnerOnly ? (S_IRUSR | S_IWUSR)
                                                 : (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
  // A file its owner narrowed (a tare table kept private) stays as narrow.
  struct stat existing {};
  // An existing regular file's mode bits cut the new one's: 0666 & 0640 gives 0640. A missing
  // target keeps the default.
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) mode &= existing.st_mode;

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < CreateAttempts; ++attempt) {
    temporary = TemporaryPathBeside(target);
    // O_EXCL fails on any existing name and O_NOFOLLOW refuses a link at it, so the file opened is
    // one this call created.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Only a name clash is retried, with a fresh name; any other failure ends the save.
    if (fd < 0 && errno != EEXIST) return LastError();
  }
  if (fd < 0) return std::make_error_code(std::errc::file_exists);

  error = WriteAll(fd, bytes);
  // The data must be on disk before the rename, or a crash could leave the target's name on a
  // partial file.
  if (!error && ::fsync(fd) != 0) error = LastError();
  // A failing close can report a delayed write error; the first error is the one kept.
  if (::close(fd) != 0 && !error) error = LastError();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  SyncFolder(target);
  return {};
}

std::error_code ReplaceFileDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
  SyncFolder(to);
  return {};
}

std::error_code CreateOwnerOnlyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
  if (error) return error;
  if (::mkdir(folder.c_str(), S_IRWXU) == 0) return {};
  const std::error_code made = LastError();
  // An existing entry counts as success only if it is a folder; a file of that name returns the
  // EEXIST error.
  return made.value() == EEXIST && std::filesystem::is_directory(folder, error) ? std::error_code{} : made;
}
