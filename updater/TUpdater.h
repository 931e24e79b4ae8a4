#pragma once
// ZRUpdate's work: wait until the program has ended, apply an update folder to the program folder when asked,
// start the program again, and log every step to "UpdateLog.log" in the program folder (in the user's folder of the
// program when the program folder takes no files, as an installed one).

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform.h"

class TStagedUpdate;

class TUpdater {
 public:
  using TArgument = std::filesystem::path::string_type;

  // How long a program named only by its path gets to end before the updater goes on without it.
  static constexpr int ExitWaitMs = 10000;
  // How long a new version must keep running (or end in success) to count as started; a program that cannot run,
  // say for a missing library, ends well within it.
  static constexpr int StartSettleMs = 2000;
  // The outermost copy runs at level 1; a call at this level gives up, so at most 11 levels of folders are walked.
  static constexpr int CopyLevelLimit = 12;
  static constexpr int ExitFailed = -1;  // bad arguments or no update folder; the program is not started
  static constexpr int ExitDone = 0;

  // The program folder is the copy destination, the log folder and the restarted program's working folder (while
  // it takes files; an installed one hands the last two to the user's folder and the updater's working folder).
  explicit TUpdater(std::filesystem::path folder);

  // The whole program. arguments[0] is the updater's own path as the caller gave it and is not used; then update
  // folder, program path, mode and, in restart mode, the id of the running program's process.
  static int Main(const std::vector<TArgument>& arguments);

  // True when the program is not running (or not there) or ended within ExitWaitMs.
  bool WaitForProgramExit(const std::filesystem::path& programPath) const;
  // Waits for as long as process `id` runs, unless it is another program's: the one asked for is then gone.
  bool WaitForProcessExit(const std::filesystem::path& programPath, TProcessId id) const;

  // Finishes an update that an earlier run left half done in `folder`: forward once its manifest was written, back
  // when its roll-back had begun. A forward update stays only when startNewVersion (if given) starts the program
  // `programName`; otherwise it is rolled back too. Logs which version the folder then holds. False when that could
  // not be finished.
  bool FinishInterruptedUpdate(const std::filesystem::path& folder, const std::filesystem::path& programName,
                               const std::function<bool()>& startNewVersion = {});

  // Applies the source's files to the destination folder whole or not at all: first finishes an update left half
  // done there, refuses a source that is or holds the destination, then stages the files, checks the program file
  // `programName` against the digest file, seals and swaps them in and calls startNewVersion. A failed copy, check,
  // swap or start leaves the destination as it was (a start is then up to the caller) and the source untouched;
  // after a start the source's files are deleted. True when nothing failed.
  bool CopyUpdateFolder(const std::filesystem::path& source, const std::filesystem::path& destination,
                        const std::filesystem::path& programName, const std::function<bool()>& startNewVersion);

  // Passed to every staged update: called before each step that changes the folder's state.
  void SetStepHook(std::function<void()> hook) { stepHook = std::move(hook); }

  // One stamped line, in the program folder or else the user's folder; a line neither takes is lost silently.
  void WriteUpdateLog(std::u16string_view message) const;

 private:
  // One folder level of the walk: stages every entry of `source` as `relative` below the destination.
  bool StageFolder(const std::filesystem::path& source, const std::filesystem::path& relative, TStagedUpdate& staged,
                   std::vector<std::filesystem::path>& stagedSources);
  bool StageFile(const std::filesystem::path& source, const std::filesystem::path& relative, TStagedUpdate& staged);
  // The program file as it will be installed against the digest file as it will be installed.
  bool CheckNewProgram(const TStagedUpdate& staged, const std::filesystem::path& programName);

  std::filesystem::path programFolder;
  int copyLevel = 0;  // level of the folder walk that runs now; 0 outside any
  std::function<void()> stepHook;
  std::vector<std::filesystem::path> skippedOwnFiles;  // the running updater's file as the update brought it
};
