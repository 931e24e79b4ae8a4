// Plays the configurator for the start-up tests in its own process:
//   lock FOLDER   takes the single-instance lock, prints "locked", then waits until killed;
//   crash FOLDER  installs the crash handler with FOLDER as the program folder and dies of SIGSEGV;
//   where -       prints the folder of the single-instance lock taken without a folder given.

#include "CrashHandler.h"
#include "TSingleInstance.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  const QString folder = QString::fromLocal8Bit(argv[2]);
  if (std::strcmp(argv[1], "lock") == 0) {
    TSingleInstance instance(folder);
    if (!instance.TryAcquire()) return 1;
    std::puts("locked");
    std::fflush(stdout);
    for (;;) pause();
  }
  if (std::strcmp(argv[1], "where") == 0) {
    std::puts(TSingleInstance::DefaultLockFolder().toLocal8Bit().constData());
    return 0;
  }
  if (std::strcmp(argv[1], "crash") == 0) {
    InstallCrashHandler(folder);
    std::raise(SIGSEGV);
    return 0;
  }
  return 2;
}
