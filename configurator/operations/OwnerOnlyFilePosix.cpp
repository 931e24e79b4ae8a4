#include "OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool WriteOwnerOnlyFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  constexpr mode_t OwnerReadWrite = S_IRUSR | S_IWUSR;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, OwnerReadWrite);
  if (fd < 0) return false;
  // The mode above applies only to a new file; an older one may have been made with wider rights.
  bool written = ::fchmod(fd, OwnerReadWrite) == 0;
  std::size_t done = 0;
  while (written && done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) written = false;
    else done += static_cast<std::size_t>(count);
  }
  return ::close(fd) == 0 && written;
}
