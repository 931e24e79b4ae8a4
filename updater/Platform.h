#pragma once
// What ZRUpdate needs from the operating system: its own file, the process list, a wait for one process, a direct
// program start, links told apart, flushed file copies and writes, a replacing rename, a folder lock, the local clock
// and an append-only log file. PlatformLinux.cpp and PlatformWindows.cpp implement it; nothing else in the updater
// knows which system it runs on.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "UpdateLog.h"

// The updater's own file name on this system ("ZRUpdate" or "ZRUpdate.exe"); an update never copies it.
extern const std::filesystem::path::value_type UpdaterFileName[];

// Also read by the configurator at its start.
inline constexpr char StartedByUpdaterVariable[] = "PEMU_STARTED_BY_ZRUPDATE";

using TProcessId = std::uint32_t;

struct TProcessEntry {
  TProcessId id;
  std::filesystem::path::string_type exeName;  // file name of the process's executable, without its folder
  std::filesystem::path exePath;               // the executable's full path; empty when the system does not tell
};

// Every process whose executable can be named; nullopt when the list itself cannot be read.
std::optional<std::vector<TProcessEntry>> ListProcesses();

enum class TWaitResult { Ended, TimedOut, Failed };

inline constexpr int NoTimeout = -1;

// Failed when the process cannot be opened for waiting (one that is already gone counts as Ended). NoTimeout
// waits for as long as the process runs.
TWaitResult WaitForProcessEnd(TProcessId id, int timeoutMs);

// The running updater's own file as the system knows it; argument 0 is whatever the caller chose to pass.
// Empty when the system does not tell.
std::filesystem::path OwnExecutablePath();

// True for a link of any kind: a symbolic link, and on Windows any reparse point (a junction too). Told by the
// entry's own attributes, never by following it.
bool IsLink(const std::filesystem::path& path);

// Lets the owner change and remove the file (on Windows: clears its read-only attribute). A link is left alone.
bool MakeWritable(const std::filesystem::path& file);

// Copies a regular file to a new file and flushes it to disk. A link is never followed, and the copy keeps the
// source's permissions without the set-user-id, set-group-id and group and world write bits (on Windows: plain
// attributes, never read-only). False, leaving no destination, on failure.
bool CopyFileFlushed(const std::filesystem::path& source, const std::filesystem::path& destination);

// Writes bytes into a new or emptied file, owner-only, and flushes it to disk. False on failure.
bool WriteFileFlushed(const std::filesystem::path& file, std::string_view bytes);

// Renames a file, replacing one already at `to` in one step: `to` never goes missing on the way.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes the renames inside a folder durable where the system allows it.
void FlushFolder(const std::filesystem::path& folder);

// Starts the program itself (never through a shell), without parameters, shown normally, in workingFolder.
// A relative program path is taken from the updater's own working folder. False when it does not start. With a
// settling time, also false when it ends within that time with anything but exit code 0 (a missing library, say):
// only a program still running then, or one that ended in success, has started. The program finds
// StartedByUpdaterVariable set to "1": it need not hand a half-done update back to the updater.
bool StartProgram(const std::filesystem::path& program, const std::filesystem::path& workingFolder, int settleMs = 0);

// Held from construction to destruction: one updater at a time works on a program folder. The constructor waits
// for as long as another updater holds it. Not Held when the lock file cannot be opened (a folder that takes no
// files, where there is nothing to update either). The file itself stays.
class TFolderLock {
 public:
  explicit TFolderLock(const std::filesystem::path& lockFile);
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  bool Held() const { return held; }

 private:
  std::intptr_t handle = -1;
  bool held = false;
};

TLogStamp LocalStampNow();

// Opens the file for appending, creating it when missing, writes headerIfCreated first when this call created
// it, then bytes, and closes it. False when the file cannot be opened or written.
bool AppendToFile(const std::filesystem::path& file, std::string_view headerIfCreated, std::string_view bytes);
