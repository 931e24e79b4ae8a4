#include "TUpdater.h"

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "Platform.h"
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

constexpr std::u16string_view RestartModeWord = u"justrestart";
constexpr std::string_view LogFileName = "UpdateLog.log";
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

// A quoted folder that ends in a backslash reaches us as `folder\"`: the backslash escaped the closing quote.
TArgument TrimQuoteAndBackslash(TArgument folder) {
  if (!folder.empty() && folder.back() == TChar('"')) folder.pop_back();
  if (!folder.empty() && folder.back() == TChar('\\')) folder.pop_back();
  return folder;
}

}  // namespace

TUpdater::TUpdater(fs::path folder) : programFolder(std::move(folder)) {}

int TUpdater::Main(const std::vector<TArgument>& arguments) {
  // parent_path keeps a separator at the end only for a root folder, which needs it.
  const fs::path ownPath = arguments.empty() ? fs::path() : fs::path(arguments[0]);
  TUpdater updater(ownPath.parent_path());

  if (arguments.size() < 3) {
    updater.WriteUpdateLog(MsgBadArguments);
    return ExitFailed;
  }
  fs::path updateFolder = TrimBlanks(arguments[1]);
  const fs::path programPath = TrimBlanks(arguments[2]);
  const TArgument mode = arguments.size() > 3 ? LowerAscii(TrimBlanks(arguments[3])) : TArgument();

  if (NativeToUtf16<TChar>(mode) == RestartModeWord) {
    if (!updater.WaitForProgramExit(programPath)) updater.WriteUpdateLog(MsgProgramStillRunning);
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
      result = updater.CopyUpdateFolder(updateFolder, updater.programFolder);
    } else {
      updater.WriteUpdateLog(MsgProgramStillRunning);
    }
    updater.WriteUpdateLog(result ? MsgUpdateSucceeded : MsgUpdateFailed);
  }

  // The program is started whatever happened before; the outcome of the start is nobody's to report to. Its
  // per-sensor folders live under its working folder, which an installed program's folder cannot hold: it then
  // keeps ours, the one the configurator worked in.
  std::error_code ignored;
  const fs::path workingFolder =
      FolderTakesNewFiles(updater.programFolder) ? updater.programFolder : fs::current_path(ignored);
  static_cast<void>(StartProgram(programPath, workingFolder));
  return ExitDone;
}

bool TUpdater::WaitForProgramExit(const fs::path& programPath) const {
  std::error_code error;
  if (!fs::exists(programPath, error) || fs::is_directory(programPath, error)) return true;

  const TArgument name = LowerAscii(programPath.filename().native());
  const auto processes = ListProcesses();
  if (!processes) return false;
  for (const TProcessEntry& process : *processes) {
    if (LowerAscii(process.exeName) == name) return WaitForProcessEnd(process.id, ExitWaitMs) != TWaitResult::TimedOut;
  }
  return true;
}

bool TUpdater::CopyUpdateFolder(const fs::path& source, const fs::path& destination) {
  ++copyLevel;
  const bool result = copyLevel < CopyLevelLimit && CopyFolderEntries(source, destination);
  --copyLevel;
  return result;
}

bool TUpdater::CopyFolderEntries(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  fs::directory_iterator entry(source, error);
  if (error) return false;

  bool result = true;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    const fs::path name = entry->path().filename();
    if (name.native().empty() || name.native().front() == TChar('.')) continue;

    const fs::path sourcePath = source / name;
    const fs::path destinationPath = destination / name;

    if (name.native() == UpdaterFileName) {
      // Never our own installed file: an update folder that is the program folder would delete the updater.
      std::error_code ignored;
      if (!fs::equivalent(sourcePath, destinationPath, ignored)) fs::remove(sourcePath, ignored);
      continue;
    }
    if (name == fs::path(UpdateArchiveName)) continue;

    std::error_code typeError;
    if (fs::is_directory(sourcePath, typeError)) {
      std::error_code folderError;
      if (!fs::is_directory(destinationPath, folderError)) fs::create_directories(destinationPath, folderError);
      // The walk still goes in, so every file that cannot land is named in the log and stays in the source.
      if (!fs::is_directory(destinationPath, folderError)) result = false;
      if (!CopyUpdateFolder(sourcePath, destinationPath)) result = false;
      continue;
    }

    if (ReplaceWithCopy(sourcePath, destinationPath)) {
      WriteUpdateLog(FileCopiedMessage(sourcePath));
      std::error_code removeError;
      if (!fs::remove(sourcePath, removeError) || removeError) {
        WriteUpdateLog(DeleteFailedMessage(sourcePath));
        result = false;
      }
    } else {
      WriteUpdateLog(CopyFailedMessage(sourcePath, destinationPath));
      result = false;
    }
  }
  // A listing that breaks off leaves entries unvisited.
  if (error) result = false;
  return result;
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

bool TUpdater::ReplaceWithCopy(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  // Copying a file onto itself and then deleting the "source" would lose it.
  if (fs::equivalent(source, destination, error)) return false;

  // The copy goes to a dot-named neighbour first (dot names are never copied themselves) and replaces the
  // destination in one rename, so a copy that breaks off leaves the installed file as it was.
  fs::path partialName = ".";
  partialName += destination.filename();
  partialName += ".zrupdate-part";
  const fs::path partial = destination.parent_path() / partialName;
  error.clear();
  if (!fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error) || error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  fs::rename(partial, destination, error);
  if (error) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  return true;
}
