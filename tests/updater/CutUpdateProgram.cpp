// Applies an update folder as ZRUpdate does, but ends itself at once, as a kill would, before the k-th step that
// changes the program folder's state.
//   CutUpdateProgram PROGRAM-FOLDER UPDATE-FOLDER PROGRAM-NAME K start-works|start-fails
// Exit code 0 (update applied), 1 (update failed) or CutExitCode when the cut came first.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TUpdater.h"

namespace {

constexpr int CutExitCode = 77;

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 6) return 2;
  const std::filesystem::path programFolder = argv[1];
  const int cutAt = std::stoi(argv[4]);
  const bool startWorks = std::string(argv[5]) == "start-works";

  TUpdater updater(programFolder);
  int steps = 0;
  updater.SetStepHook([&] {
    if (++steps == cutAt) std::_Exit(CutExitCode);
  });
  return updater.CopyUpdateFolder(argv[2], programFolder, argv[3], [&] { return startWorks; }) ? 0 : 1;
}
