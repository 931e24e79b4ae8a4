#pragma once
// Only one configurator per user: a lock file named after the program's mutex, "PEMURidaBaseMutex", in a folder of
// the user's own, so two users of one machine do not block each other. The lock goes with the object.

#include <QLockFile>
#include <QString>

class TSingleInstance {
 public:
  explicit TSingleInstance(const QString& lockFolder = DefaultLockFolder());
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // Waits at most 500 ms. False while another live process holds the lock; a lock left by a process that has
  // died is taken over, so a crash does not stop the next start.
  bool TryAcquire();

  // The user's runtime folder (where XDG_RUNTIME_DIR is unset, Qt makes a private one and refuses one that
  // another user owns); without one, the user's own cache folder. Never the temp folder every user shares.
  static QString DefaultLockFolder();

 private:
  QLockFile lock_;
};
