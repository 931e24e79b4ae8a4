#include "TStagedUpdate.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

#include "Platform.h"

namespace fs = std::filesystem;

namespace {

constexpr char StageFolderName[] = ".zrupdate-stage";
constexpr char BackupFolderName[] = ".zrupdate-previous";

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

bool Rename(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  return !error;
}

}  // namespace

TStagedUpdate::TStagedUpdate(fs::path folder)
    : programFolder(std::move(folder)),
      stageFolder(programFolder / StageFolderName),
      backupFolder(programFolder / BackupFolderName) {}

TStagedUpdate::~TStagedUpdate() {
  std::error_code ignored;
  fs::remove_all(stageFolder, ignored);
}

bool TStagedUpdate::Open() {
  // A backup left by a swap that broke off is not restored: the folder as it is now is what has run since.
  std::error_code error;
  fs::remove_all(stageFolder, error);
  if (!error) fs::remove_all(backupFolder, error);
  if (!error) fs::create_directory(stageFolder, error);
  return !error;
}

bool TStagedUpdate::Stage(const fs::path& source, const fs::path& relative) {
  const fs::path target = stageFolder / relative;
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error || !CopyFileFlushed(source, target)) return false;
  staged.push_back(relative);
  return true;
}

bool TStagedUpdate::IsStaged(const fs::path& relative) const {
  return std::find(staged.begin(), staged.end(), relative) != staged.end();
}

fs::path TStagedUpdate::CurrentPath(const fs::path& relative) const {
  return IsStaged(relative) ? stageFolder / relative : programFolder / relative;
}

bool TStagedUpdate::Install() {
  for (const fs::path& relative : staged) {
    if (!SwapIn(relative)) {
      failedDestination = programFolder / relative;
      RollBack();
      return false;
    }
  }
  std::set<fs::path> changedFolders;
  for (const TSwap& swap : swaps) changedFolders.insert((programFolder / swap.relative).parent_path());
  for (const fs::path& folder : changedFolders) FlushFolder(folder);
  FlushFolder(programFolder);
  return true;
}

bool TStagedUpdate::SwapIn(const fs::path& relative) {
  if (!MakeMissingFolders(relative.parent_path())) return false;
  const fs::path destination = programFolder / relative;
  TSwap& swap = swaps.emplace_back(TSwap{relative});
  if (Exists(destination)) {
    const fs::path backup = backupFolder / relative;
    std::error_code error;
    fs::create_directories(backup.parent_path(), error);
    if (error || !Rename(destination, backup)) return false;
    swap.previousKept = true;
  }
  swap.newInPlace = Rename(stageFolder / relative, destination);
  return swap.newInPlace;
}

bool TStagedUpdate::MakeMissingFolders(const fs::path& relativeFolder) {
  fs::path folder = programFolder;
  for (const fs::path& part : relativeFolder) {
    folder /= part;
    if (Exists(folder)) continue;
    std::error_code error;
    if (!fs::create_directory(folder, error)) return false;
    createdFolders.push_back(folder);
  }
  return true;
}

bool TStagedUpdate::RollBack() {
  bool restored = true;
  for (auto swap = swaps.rbegin(); swap != swaps.rend(); ++swap) {
    const fs::path destination = programFolder / swap->relative;
    if (swap->newInPlace && !Rename(destination, stageFolder / swap->relative)) restored = false;
    if (swap->previousKept && !Rename(backupFolder / swap->relative, destination)) restored = false;
  }
  swaps.clear();
  for (auto folder = createdFolders.rbegin(); folder != createdFolders.rend(); ++folder) {
    std::error_code ignored;
    fs::remove(*folder, ignored);  // only while empty
  }
  createdFolders.clear();
  FlushFolder(programFolder);
  std::error_code ignored;
  if (restored) fs::remove_all(backupFolder, ignored);
  return restored;
}

void TStagedUpdate::Commit() {
  swaps.clear();
  createdFolders.clear();
  std::error_code ignored;
  fs::remove_all(backupFolder, ignored);
}
