#pragma once
// A program the tests start directly (no shell) and wait for with a bound. TTestProcessLinux.cpp and
// TTestProcessWindows.cpp implement it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class TTestProcess {
 public:
  // Its standard input is a pipe held open by this object until CloseInput or destruction. argument0 is what the
  // program is told it was started as; the program's path when not given.
  TTestProcess(const std::filesystem::path& program, const std::vector<std::filesystem::path>& arguments,
               const std::optional<std::filesystem::path>& argument0 = std::nullopt);
  // A process still running is killed and collected, so no test leaves one behind.
  ~TTestProcess();
  TTestProcess(const TTestProcess&) = delete;
  TTestProcess& operator=(const TTestProcess&) = delete;

  bool IsStarted() const;
  std::uint32_t Id() const;
  void CloseInput();
  // The exit code, read so that an exit with -1 gives -1 on every system; nullopt while it runs past the bound.
  std::optional<int> WaitForExit(std::chrono::milliseconds bound);

 private:
  struct TState;
  std::unique_ptr<TState> state;
};
