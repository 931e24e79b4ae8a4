/*
 * Test-run helpers: a bounded wait for the process's other threads to end, and a private
 * XDG_DATA_HOME for the length of a scope.
 */
#include "QtTestRun.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// A Qt thread that is still exiting needs microseconds; a thread that never ends (none is expected) costs this.
constexpr auto ExitBound = std::chrono::seconds(2);

// One entry per thread in /proc/self/task; when it cannot be read, 1 is reported so the wait ends
// at once.
std::ptrdiff_t ThreadCount() {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  if (error) return 1;
  return std::distance(tasks, std::filesystem::directory_iterator());
}

}  // namespace

void WaitForOtherThreadsToExit() {
  const auto deadline = std::chrono::steady_clock::now() + ExitBound;
  // Checked every millisecond until only this thread remains or the bound passes.
  while (ThreadCount() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TRunDataHome::TRunDataHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pemu-data-XXXXXX").string();
  // On failure nothing is set and the destructor removes nothing; XDG_DATA_HOME is set only once
  // the folder exists.
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  setenv("XDG_DATA_HOME", pattern.c_str(), 1);
}

TRunDataHome::~TRunDataHome() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}
