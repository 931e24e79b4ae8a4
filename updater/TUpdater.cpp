#include "TUpdater.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "ProgramDigest.h"
#include "TStagedUpdate.h"
#include "UpdateLog.h"
#include "UserProgramFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view MsgBadArguments = u"Неверные параметры запуска.";
constexpr std::u16string_view MsgUpdateStarted = u"Начало обновления.";
constexpr std::u16string_view MsgNoUpdateFiles = u"Не найдены файлы для обновления.";
constexpr std::u16string_view MsgProgramStillRunning = u"Обновляемое приложение не завершилось за отведенное время.";
constexpr std::u16string_view MsgUpdateSucceeded = u"Обновление успешно завершено.";
constexpr std::u16string_view MsgUpdateFailed = u"Обновление завершено с ошибками.";
constexpr std::u16string_view MsgPreviousRestored = u"Восстановлена прежняя версия программы.";
constexpr std::u16string_view MsgInterruptedUpdateFinished =
    u"Прерванное обновление завершено: установлена новая версия программы.";
constexpr std::u16string_view MsgInterruptedUpdateStuck =
    u"Не удалось завершить прерванное обновление; оно будет продолжено при следующем запуске.";

constexpr std::u16string_view RestartModeWord = u"justrestart";
constexpr std::string_view LogFileName = "UpdateLog.log";
constexpr std::string_view LockFileName = ".zrupdate-lock";
// Left in the update folder for whoever prepared it.
constexpr std::string_view UpdateArchiveName = "Update.zip";

using TArgument = TUpdater::TArgument;
using TChar = TArgument::value_type;

std::u16string PathText(const fs::path& path) { return NativeToUtf16<TChar>(path.native()); }

std::u16string FileCopiedMessage(const fs::path& source) {
  return u"Скопирован файл из \"" + PathText(source) + u"\"";
}

std::u16string CopyFailedMessage(const fs::path& source, const fs::path& destination) {
  return u"Не удалось скопировать файл из \"" + PathText(source) + u"\" в \"" + PathText(destination) + u"\"";
}

std::u16string DeleteFailedMessage(const fs::path& source) {
  return u"Не удалось удалить файл \"" + PathText(source) + u"\"";
}

std::u16string LinkSkippedMessage(const fs::path& source) {
  return u"Символическая ссылка не копируется: \"" + PathText(source) + u"\"";
}

std::u16string DigestUnreadableMessage(const fs::path& digestFile) {
  return u"Не удалось прочитать контрольную сумму \"" + PathText(digestFile) + u"\"";
}

std::u16string DigestMismatchMessage(const fs::path& program) {
  return u"Файл \"" + PathText(program) + u"\" не совпадает со своей контрольной суммой";
}

std::u16string ContainsProgramFolderMessage(const fs::path& source) {
  return u"Папка обновления содержит папку программы: \"" + PathText(source) + u"\"";
}

std::u16string ReplaceFailedMessage(const fs::path& destination) {
  return u"Не удалось заменить файл \"" + PathText(destination) + u"\"";
}

std::u16string StartFailedMessage(const fs::path& program) {
  return u"Не удалось запустить \"" + PathText(program) + u"\"";
}

// Blanks are spaces and control characters, as a command line or a script may leave them around a value.
TArgument TrimBlanks(const TArgument& text) {
  const auto isBlank = [](TChar c) { return static_cast<std::uint32_t>(c) <= 0x20; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Letter case of executable names is compared in ASCII only, the same on every system and locale.
TArgument LowerAscii(TArgument text) {
  for (TChar& c : text)
    if (c >= TChar('A') && c <= TChar('Z')) c = static_cast<TChar>(c - TChar('A') + TChar('a'));
  return text;
}

// Found by making a file, not from the permission bits: those say nothing for root or a read-only mount.
bool FolderTakesNewFiles(const fs::path& folder) {
  fs::path probe = folder / ".zrupdate-probe-";
  probe += std::to_string(std::random_device()());
  const bool created = std::ofstream(probe).is_open();
  std::error_code ignored;
  if (created) fs::remove(probe, ignored);
  return created;
}

// A process id as the configurator writes it: decimal digits only.
std::optional<TProcessId> ProcessIdFrom(const TArgument& text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (const TChar c : text) {
    if (c < TChar('0') || c > TChar('9')) return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - TChar('0'));
  }
  if (id == 0 || id > UINT32_MAX) return std::nullopt;
  return static_cast<TProcessId>(id);
}

// A file cannot go where a folder is, nor below a file.
bool FileDestinationBlocked(const fs::path& folder, const fs::path& relative) {
  std::error_code error;
  fs::path path = folder;
  for (const fs::path& part : relative.parent_path()) {
    path /= part;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status) && !fs::is_directory(status)) return true;
  }
  const fs::file_status status = fs::status(folder / relative, error);
  return fs::is_directory(status);
}

// Walks up from the inner folder, comparing by identity, so links and letter case cannot hide the nesting. A
// folder that cannot be resolved counts as contained: refusing is the safe side.
bool FolderContains(const fs::path& outer, const fs::path& inner) {
  std::error_code error;
  fs::path folder = fs::canonical(inner, error);
  if (error) return true;
  for (;;) {
    if (fs::equivalent(outer, folder, error)) return true;
    if (!folder.has_relative_path()) return false;
    folder = folder.parent_path();
  }
}

bool IsRunningUpdater(const fs::path& file) {
  std::error_code error;
  const fs::path own = OwnExecutablePath();
  return !own.empty() && fs::equivalent(own, file, error);
}

// Only the program of this folder, not one of the same name elsewhere. A process whose file the system does not
// name is taken for it: waiting is the safe side. A file replaced under the running program keeps its path.
bool RunsFile(const TProcessEntry& process, const fs::path& program) {
  if (process.exePath.empty()) return true;
  std::error_code error;
  if (fs::equivalent(process.exePath, program, error)) return true;
  const fs::path absoluteProgram = fs::absolute(program, error).lexically_normal();
  return !error && LowerAscii(process.exePath.native()) == LowerAscii(absoluteProgram.native());
}

// A read-only file (on Windows one that has the attribute) goes too: it has been installed.
bool RemoveSource(const fs::path& source) {
  std::error_code error;
  if (fs::remove(source, error)) return true;
  return MakeWritable(source) && fs::remove(source, error);
}

// A quoted folder that ends in a backslash reaches us as `folder\"`: the backslash escaped the closing quote.
TArgument TrimQuoteAndBackslash(TArgument folder) {
  if (!folder.empty() && folder.back() == TChar('"')) folder.pop_back();
  if (!folder.empty() && folder.back() == TChar('\\')) folder.pop_back();
  return folder;
}

}  // namespace

TUpdater::TUpdater(fs::path folder) : programFolder(std::move(folder)) {}

int TUpdater::Main(const std::vector<TArgument>& arguments) {
  // Argument 0 is whatever the caller wrote; the folder the updater runs from is the one it serves. Without it
  // there is no folder to log to or to update.
  const fs::path ownPath = OwnExecutablePath();
  if (ownPath.empty()) return ExitFailed;
  TUpdater updater(ownPath.parent_path());

  if (arguments.size() < 3) {
    updater.WriteUpdateLog(MsgBadArguments);
    return ExitFailed;
  }
  fs::path updateFolder = TrimBlanks(arguments[1]);
  const fs::path programPath = TrimBlanks(arguments[2]);
  const TArgument mode = arguments.size() > 3 ? LowerAscii(TrimBlanks(arguments[3])) : TArgument();

  // The program's per-sensor folders live under its working folder, which an installed program's folder cannot
  // hold: it then keeps ours, the one the configurator worked in.
  std::error_code ignored;
  const fs::path workingFolder =
      FolderTakesNewFiles(updater.programFolder) ? updater.programFolder : fs::current_path(ignored);
  // Taken once the program has ended, held until it has been started again.
  std::optional<TFolderLock> lock;
  bool started = false;
  const auto startNewVersion = [&] {
    started = StartProgram(programPath, workingFolder, StartSettleMs);
    return started;
  };

  if (NativeToUtf16<TChar>(mode) == RestartModeWord) {
    const auto processId = arguments.size() > 4 ? ProcessIdFrom(TrimBlanks(arguments[4])) : std::nullopt;
    const bool ended =
        processId ? updater.WaitForProcessExit(programPath, *processId) : updater.WaitForProgramExit(programPath);
    if (!ended) updater.WriteUpdateLog(MsgProgramStillRunning);
    lock.emplace(updater.programFolder / LockFileName);
    updater.FinishInterruptedUpdate(updater.programFolder, programPath.filename(), startNewVersion);
  } else {
    updater.WriteUpdateLog(MsgUpdateStarted);
    updateFolder = TrimQuoteAndBackslash(updateFolder.native());
    std::error_code error;
    if (!fs::is_directory(updateFolder, error)) {
      updater.WriteUpdateLog(MsgNoUpdateFiles);
      updater.WriteUpdateLog(PathText(updateFolder));
      return ExitFailed;
    }
    bool result = false;
    if (updater.WaitForProgramExit(programPath)) {
      lock.emplace(updater.programFolder / LockFileName);
      result = updater.CopyUpdateFolder(updateFolder, updater.programFolder, programPath.filename(), startNewVersion);
    } else {
      updater.WriteUpdateLog(MsgProgramStillRunning);
    }
    updater.WriteUpdateLog(result ? MsgUpdateSucceeded : MsgUpdateFailed);
  }

  // The program is started whatever happened before: the new version if it is in place, else the installed one.
  if (!started) static_cast<void>(StartProgram(programPath, workingFolder));
  return ExitDone;
}

bool TUpdater::WaitForProgramExit(const fs::path& programPath) const {
  std::error_code error;
  if (!fs::exists(programPath, error) || fs::is_directory(programPath, error)) return true;

  const TArgument name = LowerAscii(programPath.filename().native());
  const auto processes = ListProcesses();
  if (!processes) return false;
  for (const TProcessEntry& process : *processes) {
    if (LowerAscii(process.exeName) == name && RunsFile(process, programPath))
      return WaitForProcessEnd(process.id, ExitWaitMs) != TWaitResult::TimedOut;
  }
  return true;
}

bool TUpdater::WaitForProcessExit(const fs::path& programPath, TProcessId id) const {
  const auto processes = ListProcesses();
  if (!processes) return false;
  const TArgument name = LowerAscii(programPath.filename().native());
  for (const TProcessEntry& process : *processes) {
    if (process.id != id) continue;
    // The program ended before we looked and its id went to another one.
    if (LowerAscii(process.exeName) != name) return true;
    // A program that takes long to close keeps the user's work; starting a second one beside it would not.
    return WaitForProcessEnd(id, NoTimeout) == TWaitResult::Ended;
  }
  return true;
}

bool TUpdater::FinishInterruptedUpdate(const fs::path& folder, const fs::path& programName,
                                       const std::function<bool()>& startNewVersion) {
  TStagedUpdate staged(folder);
  staged.SetStepHook(stepHook);
  switch (staged.Pending()) {
    case TStagedUpdate::TPending::None: return true;
    case TStagedUpdate::TPending::RollForward:
      if (staged.Install()) {
        // The run that broke off may have seen it fail to start: that is tried again before it stays.
        if (startNewVersion && !startNewVersion()) {
          WriteUpdateLog(StartFailedMessage(folder / programName));
          if (staged.RollBack()) {
            WriteUpdateLog(MsgPreviousRestored);
            return true;
          }
          break;
        }
        staged.Commit();
        WriteUpdateLog(MsgInterruptedUpdateFinished);
        return true;
      }
      WriteUpdateLog(ReplaceFailedMessage(staged.FailedDestination()));
      // Install has already tried to put the previous version back.
      if (staged.Pending() == TStagedUpdate::TPending::None) {
        WriteUpdateLog(MsgPreviousRestored);
        return true;
      }
      break;
    case TStagedUpdate::TPending::RollBack:
      if (staged.RollBack()) {
        WriteUpdateLog(MsgPreviousRestored);
        return true;
      }
      break;
  }
  WriteUpdateLog(MsgInterruptedUpdateStuck);
  return false;
}

bool TUpdater::CopyUpdateFolder(const fs::path& source, const fs::path& destination, const fs::path& programName,
                                const std::function<bool()>& startNewVersion) {
  // Before anything else: an update left half done must not be mixed with this one, nor its backup dropped.
  if (!FinishInterruptedUpdate(destination, programName)) return false;
  // Its files would be moved into themselves, the program folder with them.
  if (FolderContains(source, destination)) {
    WriteUpdateLog(ContainsProgramFolderMessage(source));
    return false;
  }
  TStagedUpdate staged(destination);
  staged.SetStepHook(stepHook);
  skippedOwnFiles.clear();
  std::vector<fs::path> stagedSources;
  if (staged.Pending() != TStagedUpdate::TPending::None || !staged.Open()) {
    WriteUpdateLog(CopyFailedMessage(source, destination));
    return false;
  }
  if (!StageFolder(source, fs::path(), staged, stagedSources) || !CheckNewProgram(staged, programName)) return false;
  if (!staged.Seal()) {
    WriteUpdateLog(CopyFailedMessage(source, destination));
    return false;
  }

  if (!staged.Install()) {
    WriteUpdateLog(ReplaceFailedMessage(staged.FailedDestination()));
    WriteUpdateLog(staged.Pending() == TStagedUpdate::TPending::None ? MsgPreviousRestored
                                                                     : MsgInterruptedUpdateStuck);
    return false;
  }
  if (!startNewVersion()) {
    WriteUpdateLog(StartFailedMessage(destination / programName));
    WriteUpdateLog(staged.RollBack() ? MsgPreviousRestored : MsgInterruptedUpdateStuck);
    return false;
  }
  staged.Commit();

  // Our own file goes without being copied: the running updater is not replaced under itself.
  for (const fs::path& ownFile : skippedOwnFiles) {
    std::error_code ignored;
    fs::remove(ownFile, ignored);
  }
  bool result = true;
  for (const fs::path& source : stagedSources) {
    if (!RemoveSource(source)) {
      WriteUpdateLog(DeleteFailedMessage(source));
      result = false;
    }
  }
  return result;
}

bool TUpdater::StageFolder(const fs::path& source, const fs::path& relative, TStagedUpdate& staged,
                           std::vector<fs::path>& stagedSources) {
  ++copyLevel;
  bool result = copyLevel < CopyLevelLimit;
  std::error_code error;
  fs::directory_iterator entry(source, error);
  if (!result || error) {
    --copyLevel;
    return false;
  }

  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    const fs::path name = entry->path().filename();
    if (name.native().empty() || name.native().front() == TChar('.')) continue;

    const fs::path sourcePath = source / name;
    const fs::path relativePath = relative / name;
    const fs::path destinationPath = staged.Folder() / relativePath;

    if (name.native() == UpdaterFileName && IsRunningUpdater(destinationPath)) {
      skippedOwnFiles.push_back(sourcePath);
      continue;
    }
    if (name == fs::path(UpdateArchiveName)) continue;

    // A link is neither followed nor deleted: it may lead anywhere, and what it leads to is not the update's.
    std::error_code typeError;
    const fs::file_status status = fs::symlink_status(sourcePath, typeError);
    if (IsLink(sourcePath)) {
      WriteUpdateLog(LinkSkippedMessage(sourcePath));
      result = false;
    } else if (fs::is_directory(status)) {
      // The walk still goes in when the folder cannot land, so every file of it is named in the log.
      if (!StageFolder(sourcePath, relativePath, staged, stagedSources)) result = false;
    } else if (StageFile(sourcePath, relativePath, staged)) {
      WriteUpdateLog(FileCopiedMessage(sourcePath));
      stagedSources.push_back(sourcePath);
    } else {
      WriteUpdateLog(CopyFailedMessage(sourcePath, destinationPath));
      result = false;
    }
  }
  // A listing that breaks off leaves entries unvisited.
  if (error) result = false;
  --copyLevel;
  return result;
}

bool TUpdater::StageFile(const fs::path& source, const fs::path& relative, TStagedUpdate& staged) {
  std::error_code error;
  // Only plain files: reading a pipe or a device could block the update for good.
  if (!fs::is_regular_file(fs::symlink_status(source, error))) return false;
  // Copying a file onto itself and then deleting the "source" would lose it.
  if (fs::equivalent(source, staged.Folder() / relative, error)) return false;
  if (FileDestinationBlocked(staged.Folder(), relative)) return false;
  return staged.Stage(source, relative);
}

bool TUpdater::CheckNewProgram(const TStagedUpdate& staged, const fs::path& programName) {
  const fs::path digestName = DigestFileName;
  if (programName.empty() || (!staged.IsStaged(programName) && !staged.IsStaged(digestName))) return true;
  std::error_code error;
  // Without a digest file (a developer build) there is nothing to check against, as at the program's own start.
  if (!fs::exists(staged.CurrentPath(digestName), error)) return true;

  switch (CheckAgainstDigestFile(staged.CurrentPath(programName), staged.CurrentPath(digestName))) {
    case TDigestCheck::Verified: return true;
    case TDigestCheck::DigestMalformed:
      WriteUpdateLog(DigestUnreadableMessage(staged.Folder() / digestName));
      return false;
    case TDigestCheck::ProgramUnreadable:
    case TDigestCheck::Mismatch: break;
  }
  WriteUpdateLog(DigestMismatchMessage(staged.Folder() / programName));
  return false;
}

void TUpdater::WriteUpdateLog(std::u16string_view message) const {
  const std::string line = EncodeUtf16Le(FormatLogLine(LocalStampNow(), message));
  if (AppendToFile(programFolder / LogFileName, Utf16LeBom, line)) return;
  // A program folder that is there but takes no files is an installed one: the line goes where the settings went.
  std::error_code ignored;
  const fs::path userFolder = UserProgramFolder();
  if (userFolder.empty() || !fs::is_directory(programFolder, ignored)) return;
  fs::create_directories(userFolder, ignored);
  static_cast<void>(AppendToFile(userFolder / LogFileName, Utf16LeBom, line));
}
