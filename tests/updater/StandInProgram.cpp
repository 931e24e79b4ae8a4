// Stands in for the configurator in the updater tests; each test copies it under a name of its own.
//   hold-ms N    runs N ms, leaves "<own path>.ended" and ends: a program that ends while the updater waits
//   hold-input   runs until its standard input closes: a program that does not end in time
//   (nothing)    what the updater starts: leaves "<own path>.started" holding its working folder and whether
//                "<own path>.ended" was already there when it started; then ends with the exit code that
//                "<own path>.exit-code" holds, if there is one: a program that cannot run

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace {

fs::path Marker(const char* ownPath, std::string_view suffix) {
  fs::path marker = ownPath;
  marker += suffix;
  return marker;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 1) return 2;
  const std::string mode = argc > 1 ? argv[1] : "";

  if (mode == "hold-ms" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
    std::ofstream(Marker(argv[0], ".ended")) << "ended\n";
    return 0;
  }
  if (mode == "hold-input") {
    std::cin.ignore(std::numeric_limits<std::streamsize>::max());
    return 0;
  }
  if (!mode.empty()) return 2;

  const bool endedBefore = fs::exists(Marker(argv[0], ".ended"));
  // Written aside and renamed, so a test never reads half a report.
  const fs::path partial = Marker(argv[0], ".started.part");
  {
    std::ofstream report(partial, std::ios::binary);
    const std::u8string folder = fs::current_path().u8string();
    report << std::string(folder.begin(), folder.end()) << '\n'
           << (endedBefore ? "ended-before" : "still-running") << '\n';
  }
  fs::rename(partial, Marker(argv[0], ".started"));
  int exitCode = 0;
  std::ifstream(Marker(argv[0], ".exit-code")) >> exitCode;
  return exitCode;
}
