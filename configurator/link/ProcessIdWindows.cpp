/*
 * Windows side of the process-id check: a process counts as gone only when OpenProcess reports
 * ERROR_INVALID_PARAMETER, or its exit code is readable and not STILL_ACTIVE.
 */
#include "ProcessId.h"

#include <windows.h>

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool ProcessIsRunning(std::uint32_t id) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;  // no such process; else one we may not ask
  DWORD exitCode = 0;
  const bool running = !::GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}
