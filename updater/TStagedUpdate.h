#pragma once
// An update of the program folder that is applied whole or not at all. New files are first copied, flushed, into a
// stage folder inside the program folder (the same file system, so each moves into place by one rename). The swap
// then moves each file it replaces aside into a backup folder, also inside, and the new file in; the backup stays
// until the new version has started, so a failed swap or start puts the previous version back. Both folders are
// dot-named, which keeps them out of any update walk. The updater itself is never among the files swapped.

#include <filesystem>
#include <vector>

class TStagedUpdate {
 public:
  explicit TStagedUpdate(std::filesystem::path programFolder);
  // Removes the stage folder: what was staged and not installed is dropped.
  ~TStagedUpdate();
  TStagedUpdate(const TStagedUpdate&) = delete;
  TStagedUpdate& operator=(const TStagedUpdate&) = delete;

  const std::filesystem::path& Folder() const { return programFolder; }

  // Starts from empty stage and backup folders, clearing what a run that broke off left behind.
  bool Open();

  // Copies source into the stage as `relative` (a path inside the program folder).
  bool Stage(const std::filesystem::path& source, const std::filesystem::path& relative);
  bool IsStaged(const std::filesystem::path& relative) const;
  // Where the file `relative` lies until Install: its staged copy, else the installed file.
  std::filesystem::path CurrentPath(const std::filesystem::path& relative) const;

  // Swaps every staged file in, keeping the replaced ones aside. On failure everything is put back, false is
  // returned and FailedDestination names the file that could not be replaced.
  bool Install();
  const std::filesystem::path& FailedDestination() const { return failedDestination; }
  // After Install: the previous version back in place. False when a file could not be put back; the backup folder
  // then keeps it.
  bool RollBack();
  // After Install: the previous version is no longer needed.
  void Commit();

 private:
  struct TSwap {
    std::filesystem::path relative;
    bool previousKept = false;  // the installed file was moved into the backup folder
    bool newInPlace = false;
  };

  bool SwapIn(const std::filesystem::path& relative);
  bool MakeMissingFolders(const std::filesystem::path& relativeFolder);

  std::filesystem::path programFolder;
  std::filesystem::path stageFolder;
  std::filesystem::path backupFolder;
  std::vector<std::filesystem::path> staged;          // in staging order
  std::vector<TSwap> swaps;                           // done by Install, undone in reverse by RollBack
  std::vector<std::filesystem::path> createdFolders;  // made by Install, parents first
  std::filesystem::path failedDestination;
};
