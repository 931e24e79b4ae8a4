#include "QtTestRun.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// A Qt thread that is still exiting needs microseconds; a thread that never ends (none is expected) costs this.
constexpr auto ExitBound = std::chrono::seconds(2);

std::ptrdiff_t ThreadCount() {
  std::error_code error;
  std::filesystem::directory_iterator tasks("/proc/self/task", error);
  if (error) return 1;
  return std::distance(tasks, std::filesystem::directory_iterator());
}

}  // namespace

void WaitForOtherThreadsToExit() {
  const auto deadline = std::chrono::steady_clock::now() + ExitBound;
  while (ThreadCount() > 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
