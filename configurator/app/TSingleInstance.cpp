#include "TSingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace {

constexpr int AcquireWaitMs = 500;
const QString MutexName = QStringLiteral("PEMURidaBaseMutex");

// The user's name goes into a file name, so only letters, digits, '-' and '_' of it are kept.
QString UserNameForFileName() {
  QString name = qEnvironmentVariable("USER");
  if (name.isEmpty()) name = qEnvironmentVariable("USERNAME");
  for (QChar& ch : name) {
    if (!ch.isLetterOrNumber() && ch != u'-' && ch != u'_') ch = u'_';
  }
  return name;
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& lockFolder) : path_(LockFilePathIn(lockFolder)), lock_(path_) {
  // A live owner's lock never ages out; only a dead owner's is stale.
  lock_.setStaleLockTime(0);
}

bool TSingleInstance::TryAcquire() { return lock_.tryLock(AcquireWaitMs); }

QString TSingleInstance::DefaultLockFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString TSingleInstance::LockFilePathIn(const QString& folder) {
  if (!folder.isEmpty()) return QDir(folder).filePath(MutexName + QStringLiteral(".lock"));
  // The temp folder may be shared by all users of the machine.
  return QDir(QDir::tempPath()).filePath(MutexName + u'-' + UserNameForFileName() + QStringLiteral(".lock"));
}
