/*
 * Makes a folder refuse new files while the object lives. The mode bits are set first, and the
 * immutable flag is set only when a trial write shows the mode bits did not stop this user. Holds
 * repeats the same trial write.
 */
#include "TReadOnlyFolder.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

namespace {

// Tests by a real write: creates a file, then removes it again if that worked.
bool FolderTakesFile(const QString& folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("written-by-test")));
  const bool written = file.open(QIODevice::WriteOnly);
  if (written) file.remove();
  return written;
}

bool SetImmutable(const QString& folder, bool immutable) {
  const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // Only the immutable bit changes; the other flags are written back as they were read.
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

}  // namespace

TReadOnlyFolder::TReadOnlyFolder(QString folder) : folder_(std::move(folder)) {
  QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::ExeOther);
  if (FolderTakesFile(folder_)) immutable_ = SetImmutable(folder_, true);
}

TReadOnlyFolder::~TReadOnlyFolder() {
  // The flag is cleared before the mode changes, since an immutable folder takes no permission
  // change; the mode ends as owner read, write and search, not the mode the folder had before.
  if (immutable_) SetImmutable(folder_, false);
  QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool TReadOnlyFolder::Holds() const { return !FolderTakesFile(folder_); }
