#include "ProcessId.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool ProcessIsRunning(std::uint32_t id) {
  // 0 and the values a pid_t cannot hold would name a process group, not a process.
  if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}
