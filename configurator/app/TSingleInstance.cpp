/*
 * The per-user lock: the constructor points a QLockFile at "PEMURidaBaseMutex.lock" in the given
 * folder, and TryAcquire takes it.
 */
#include "TSingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace {

constexpr int AcquireWaitMs = 500;
const QString MutexName = QStringLiteral("PEMURidaBaseMutex");

}  // namespace

TSingleInstance::TSingleInstance(const QString& lockFolder)
    : lock_(QDir(lockFolder).filePath(MutexName + QStringLiteral(".lock"))) {
  // A live owner's lock never ages out; only a dead owner's is stale.
  lock_.setStaleLockTime(0);
}

bool TSingleInstance::TryAcquire() { return lock_.tryLock(AcquireWaitMs); }

QString TSingleInstance::DefaultLockFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) return runtime;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  // The cache folder may not exist yet, and the lock file cannot be created without it.
  QDir().mkpath(cache);
  return cache;
}
