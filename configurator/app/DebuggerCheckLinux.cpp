#include "DebuggerCheck.h"

#include <fstream>
#include <string>

// A tracer (gdb, strace) shows as a non-zero TracerPid of the process.
bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string field = "TracerPid:";
  while (std::getline(status, line)) {
    if (line.compare(0, field.size(), field) != 0) continue;
    const std::size_t digit = line.find_first_not_of(" \t", field.size());
    return digit != std::string::npos && line[digit] != '0';
  }
  return false;
}
