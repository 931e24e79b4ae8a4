#pragma once
// An update of the program folder that is applied whole or not at all, whenever the updater is stopped. New files
// are first copied, flushed, into a stage folder inside the program folder (the same file system, so each moves
// into place by one rename). Once the staged set has been checked, a manifest of it is written into the stage
// folder: from then on the update is finished forward by whichever run finds it. The swap keeps each file it
// replaces by a hard link in a backup folder, also inside, and renames the new file over it, so no file of the
// program is ever missing. Putting the previous version back first turns the manifest into a roll-back journal,
// which a later run finishes in turn. Both folders are dot-named, which keeps them out of any update walk.

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

// Found by the configurator at its start too: an update that a run left half done.
inline constexpr char StageFolderName[] = ".zrupdate-stage";
inline constexpr char ManifestFileName[] = ".manifest";
inline constexpr char RollBackJournalName[] = ".rollback";

class TStagedUpdate {
 public:
  enum class TPending { None, RollForward, RollBack };

  explicit TStagedUpdate(std::filesystem::path programFolder);
  // Removes the stage folder unless it holds a manifest or journal that a later run has to finish.
  ~TStagedUpdate();
  TStagedUpdate(const TStagedUpdate&) = delete;
  TStagedUpdate& operator=(const TStagedUpdate&) = delete;

  const std::filesystem::path& Folder() const { return programFolder; }

  // What an earlier run left to finish in this folder.
  TPending Pending() const;

  // Starts from empty stage and backup folders. Only without anything pending: what is there then was never
  // sealed, and the folder as it is now is what has run since.
  bool Open();

  // Copies source into the stage as `relative` (a path inside the program folder).
  bool Stage(const std::filesystem::path& source, const std::filesystem::path& relative);
  bool IsStaged(const std::filesystem::path& relative) const;
  // Where the file `relative` lies until Install: its staged copy, else the installed file.
  std::filesystem::path CurrentPath(const std::filesystem::path& relative) const;

  // Writes the manifest of the staged set, durably: the point from which the update is finished forward.
  bool Seal();

  // Moves every file of the manifest that is still staged into place. On failure everything is put back, false is
  // returned and FailedDestination names the file that could not be replaced.
  bool Install();
  const std::filesystem::path& FailedDestination() const { return failedDestination; }
  // After Install, or to finish a roll-back a run left: the previous version back in place. False when a file could
  // not be put back; the journal and backup folder then stay for the next run.
  bool RollBack();
  // After Install: the new version stays and the previous one is no longer needed.
  void Commit();

  // Called before every step that changes the folder's state: the tests end the process there.
  void SetStepHook(std::function<void()> hook) { stepHook = std::move(hook); }

 private:
  enum class TEntryKind : char { Replaces = 'R', New = 'N', Folder = 'D' };
  struct TEntry {
    TEntryKind kind;
    std::filesystem::path relative;
  };

  std::optional<std::vector<TEntry>> ReadJournal(const std::filesystem::path& file) const;
  bool MoveIn(const TEntry& entry);
  bool PutBack(const TEntry& entry);
  void Step() const;

  std::filesystem::path programFolder;
  std::filesystem::path stageFolder;
  std::filesystem::path backupFolder;
  std::filesystem::path manifest;
  std::filesystem::path rollBackJournal;
  std::vector<std::filesystem::path> staged;  // in staging order
  std::filesystem::path failedDestination;
  std::function<void()> stepHook;
};
