#pragma once
// ZRUpdate's work: wait until the program has ended, copy an update folder over the program folder when asked,
// start the program again, and log every step to "UpdateLog.log" in the program folder (in the user's folder of the
// program when the program folder takes no files, as an installed one).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TUpdater {
 public:
  using TArgument = std::filesystem::path::string_type;

  // How long the program gets to end before the updater goes on without it.
  static constexpr int ExitWaitMs = 10000;
  // The outermost copy runs at level 1; a call at this level gives up, so at most 11 levels of folders are walked.
  static constexpr int CopyLevelLimit = 12;
  static constexpr int ExitFailed = -1;  // bad arguments or no update folder; the program is not started
  static constexpr int ExitDone = 0;

  // The program folder is the copy destination, the log folder and the restarted program's working folder (while
  // it takes files; an installed one hands the last two to the user's folder and the updater's working folder).
  explicit TUpdater(std::filesystem::path folder);

  // The whole program. arguments[0] is the updater's own path; then update folder, program path, mode.
  static int Main(const std::vector<TArgument>& arguments);

  // True when the program is not running (or not there) or ended within ExitWaitMs.
  bool WaitForProgramExit(const std::filesystem::path& programPath) const;

  // Moves the source's files into the destination, folder by folder; true when nothing failed.
  bool CopyUpdateFolder(const std::filesystem::path& source, const std::filesystem::path& destination);

  // One stamped line, in the program folder or else the user's folder; a line neither takes is lost silently.
  void WriteUpdateLog(std::u16string_view message) const;

 private:
  // One level of CopyUpdateFolder: every entry of the source folder.
  bool CopyFolderEntries(const std::filesystem::path& source, const std::filesystem::path& destination);
  // Copies one file over the destination; the destination keeps its old content unless the copy is complete.
  static bool ReplaceWithCopy(const std::filesystem::path& source, const std::filesystem::path& destination);

  std::filesystem::path programFolder;
  int copyLevel = 0;  // level of the CopyUpdateFolder call that runs now; 0 outside any
};
