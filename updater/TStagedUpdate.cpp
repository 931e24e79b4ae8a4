#include "TStagedUpdate.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "Platform.h"

namespace fs = std::filesystem;

namespace {

constexpr char BackupFolderName[] = ".zrupdate-previous";
constexpr char ManifestPartName[] = ".manifest.part";
// Ends each entry: no file name holds it on any system.
constexpr char EntryEnd = '\0';

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// Each missing level is created and its entry flushed, so a power cut cannot take a folder a rename went into.
bool MakeFoldersDurably(const fs::path& root, const fs::path& relativeFolder) {
  fs::path folder = root;
  for (const fs::path& part : relativeFolder) {
    folder /= part;
    if (Exists(folder)) continue;
    std::error_code error;
    if (!fs::create_directory(folder, error)) return false;
    FlushFolder(folder.parent_path());
  }
  return true;
}

bool RemoveDurably(const fs::path& path) {
  std::error_code error;
  if (!fs::remove(path, error) && error) return false;
  FlushFolder(path.parent_path());
  return true;
}

std::string EntryText(char kind, const fs::path& relative) {
  const std::u8string path = relative.generic_u8string();
  std::string text(1, kind);
  text.append(path.begin(), path.end());
  text.push_back(EntryEnd);
  return text;
}

// Only paths that stay inside the program folder: the journal is ours, but a damaged one must not reach out.
bool IsInsidePath(const fs::path& relative) {
  if (relative.empty() || relative.has_root_path()) return false;
  return std::none_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
}

// A folder an earlier run could not remove (on Windows, for a read-only file in it) must not block every later
// update: what will not go at once goes once it is writable.
bool RemoveLeftover(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);
  if (!error) return true;
  error.clear();
  for (auto entry = fs::recursive_directory_iterator(folder, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
    MakeWritable(entry->path());
  error.clear();
  fs::remove_all(folder, error);
  return !error;
}

}  // namespace

TStagedUpdate::TStagedUpdate(fs::path folder)
    : programFolder(std::move(folder)),
      stageFolder(programFolder / StageFolderName),
      backupFolder(programFolder / BackupFolderName),
      manifest(stageFolder / ManifestFileName),
      rollBackJournal(stageFolder / RollBackJournalName) {}

TStagedUpdate::~TStagedUpdate() {
  if (Pending() != TPending::None) return;
  std::error_code ignored;
  fs::remove_all(stageFolder, ignored);
}

TStagedUpdate::TPending TStagedUpdate::Pending() const {
  // A roll-back already begun is finished as such: the manifest was turned into its journal.
  if (Exists(rollBackJournal)) return TPending::RollBack;
  if (Exists(manifest)) return TPending::RollForward;
  return TPending::None;
}

bool TStagedUpdate::Open() {
  if (!RemoveLeftover(stageFolder) || !RemoveLeftover(backupFolder)) return false;
  std::error_code error;
  fs::create_directory(stageFolder, error);
  if (!error) FlushFolder(programFolder);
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

bool TStagedUpdate::Seal() {
  std::string folders;
  std::string files;
  std::set<fs::path> missingFolders;
  std::set<fs::path> stageFolders = {stageFolder};
  for (const fs::path& relative : staged) {
    fs::path folder;
    for (const fs::path& part : relative.parent_path()) {
      folder /= part;
      stageFolders.insert(stageFolder / folder);
      if (!Exists(programFolder / folder) && missingFolders.insert(folder).second)
        folders += EntryText(static_cast<char>(TEntryKind::Folder), folder);
    }
    const TEntryKind kind = Exists(programFolder / relative) ? TEntryKind::Replaces : TEntryKind::New;
    files += EntryText(static_cast<char>(kind), relative);
  }
  // The staged copies' names must be on disk before the manifest that promises them.
  for (const fs::path& folder : stageFolders) FlushFolder(folder);

  const fs::path part = stageFolder / ManifestPartName;
  if (!WriteFileFlushed(part, folders + files)) return false;
  Step();
  if (!RenameReplacing(part, manifest)) return false;
  FlushFolder(stageFolder);
  return true;
}

std::optional<std::vector<TStagedUpdate::TEntry>> TStagedUpdate::ReadJournal(const fs::path& file) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<TEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(EntryEnd, start);
    if (end == std::string::npos || end - start < 2) return std::nullopt;
    const auto kind = static_cast<TEntryKind>(text[start]);
    const std::string path = text.substr(start + 1, end - start - 1);
    const fs::path relative(std::u8string(path.begin(), path.end()));
    if ((kind != TEntryKind::Replaces && kind != TEntryKind::New && kind != TEntryKind::Folder) ||
        !IsInsidePath(relative))
      return std::nullopt;
    entries.push_back({kind, relative});
    start = end + 1;
  }
  return entries;
}

bool TStagedUpdate::Install() {
  const auto entries = ReadJournal(manifest);
  if (!entries) {
    failedDestination = manifest;
    return false;
  }
  for (const TEntry& entry : *entries) {
    if (!MoveIn(entry)) {
      failedDestination = programFolder / entry.relative;
      RollBack();
      return false;
    }
  }
  return true;
}

bool TStagedUpdate::MoveIn(const TEntry& entry) {
  if (entry.kind == TEntryKind::Folder) return MakeFoldersDurably(programFolder, entry.relative);
  const fs::path source = stageFolder / entry.relative;
  // Moved in by the run that broke off.
  if (!Exists(source)) return true;
  const fs::path destination = programFolder / entry.relative;
  if (entry.kind == TEntryKind::Replaces) {
    const fs::path backup = backupFolder / entry.relative;
    if (!MakeFoldersDurably(programFolder, fs::path(BackupFolderName) / entry.relative.parent_path())) return false;
    std::error_code error;
    fs::remove(backup, error);  // a link made by the run that broke off
    Step();
    fs::create_hard_link(destination, backup, error);
    // Where the file system has no hard links, a flushed copy keeps the previous file as well.
    if (error && !CopyFileFlushed(destination, backup)) return false;
    FlushFolder(backup.parent_path());
  }
  Step();
  if (!RenameReplacing(source, destination)) return false;
  FlushFolder(destination.parent_path());
  FlushFolder(source.parent_path());
  return true;
}

bool TStagedUpdate::RollBack() {
  if (Exists(manifest)) {
    Step();
    if (!RenameReplacing(manifest, rollBackJournal)) return false;
    FlushFolder(stageFolder);
  }
  const auto entries = ReadJournal(rollBackJournal);
  if (!entries) return false;
  bool restored = true;
  for (auto entry = entries->rbegin(); entry != entries->rend(); ++entry)
    if (!PutBack(*entry)) restored = false;
  if (!restored) return false;

  Step();
  if (!RemoveDurably(rollBackJournal)) return false;
  std::error_code ignored;
  fs::remove_all(backupFolder, ignored);
  fs::remove_all(stageFolder, ignored);
  return true;
}

bool TStagedUpdate::PutBack(const TEntry& entry) {
  const fs::path destination = programFolder / entry.relative;
  std::error_code error;
  switch (entry.kind) {
    case TEntryKind::Folder:
      fs::remove(destination, error);  // only while empty: anything else in it is not the update's
      return true;
    case TEntryKind::New:
      // Still staged: it never came in.
      if (Exists(stageFolder / entry.relative) || !Exists(destination)) return true;
      Step();
      return RemoveDurably(destination);
    case TEntryKind::Replaces: {
      const fs::path backup = backupFolder / entry.relative;
      // No backup: the file was never replaced, or is back already.
      if (!Exists(backup)) return true;
      Step();
      if (!RenameReplacing(backup, destination)) return false;
      FlushFolder(destination.parent_path());
      return true;
    }
  }
  return false;
}

void TStagedUpdate::Commit() {
  Step();
  if (!RemoveDurably(manifest)) return;
  std::error_code ignored;
  fs::remove_all(backupFolder, ignored);
  fs::remove_all(stageFolder, ignored);
}

void TStagedUpdate::Step() const {
  if (stepHook) stepHook();
}
