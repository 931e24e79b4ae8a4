// Windows side of the updater: the tool-help snapshot for the process list, a synchronise handle for the wait,
// CreateProcessW for the start (the shell's "open" only when the program asks for elevation).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which they need.
#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

#include "Platform.h"

namespace fs = std::filesystem;

const fs::path::value_type UpdaterFileName[] = L"ZRUpdate.exe";

namespace {

constexpr std::size_t CopyChunkSize = 256 * 1024;

// ERROR_ELEVATION_REQUIRED, which mingw-w64's winerror.h lacks.
constexpr DWORD ElevationRequiredError = 740;

class THandle {
 public:
  explicit THandle(HANDLE owned) : handle(owned) {}
  ~THandle() {
    if (IsValid()) ::CloseHandle(handle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;

  bool IsValid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle; }

 private:
  HANDLE handle;
};

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// Empty for a process this user may not look into.
fs::path ExecutablePathOf(DWORD id) {
  const THandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  if (!process.IsValid()) return {};
  std::wstring path(32768, L'\0');
  DWORD length = static_cast<DWORD>(path.size());
  if (!::QueryFullProcessImageNameW(process.Get(), 0, path.data(), &length)) return {};
  path.resize(length);
  return path;
}

}  // namespace

std::optional<std::vector<TProcessEntry>> ListProcesses() {
  const THandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return std::nullopt;

  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!::Process32FirstW(snapshot.Get(), &entry)) return std::nullopt;
  std::vector<TProcessEntry> processes;
  do {
    processes.push_back({static_cast<TProcessId>(entry.th32ProcessID), std::wstring(entry.szExeFile),
                         ExecutablePathOf(entry.th32ProcessID)});
    entry.dwSize = sizeof entry;
  } while (::Process32NextW(snapshot.Get(), &entry));
  return processes;
}

TWaitResult WaitForProcessEnd(TProcessId id, int timeoutMs) {
  const THandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
  // No process has that id any more.
  if (!process.IsValid())
    return ::GetLastError() == ERROR_INVALID_PARAMETER ? TWaitResult::Ended : TWaitResult::Failed;
  const DWORD wait = timeoutMs == NoTimeout ? INFINITE : static_cast<DWORD>(timeoutMs);
  switch (::WaitForSingleObject(process.Get(), wait)) {
    case WAIT_OBJECT_0: return TWaitResult::Ended;
    case WAIT_TIMEOUT: return TWaitResult::TimedOut;
    default: return TWaitResult::Failed;
  }
}

fs::path OwnExecutablePath() {
  std::wstring own(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
    if (length == 0) return {};
    if (length < own.size()) {
      own.resize(length);
      return own;
    }
    own.resize(own.size() * 2);  // cut off: the path is longer than the buffer
  }
}

bool IsLink(const fs::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool MakeWritable(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  return ::SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool CopyFileFlushed(const fs::path& source, const fs::path& destination) {
  // The source is opened as the entry itself: a link or junction put there after the walk is refused, not followed.
  const THandle in(::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!in.IsValid() || ::GetFileType(in.Get()) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(in.Get(), &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return false;
  // Plain attributes: a read-only copy could be neither replaced nor removed by a later run.
  bool copied = false;
  {
    const THandle out(
        ::CreateFileW(destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.IsValid()) return false;
    std::string chunk(CopyChunkSize, '\0');
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(in.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) break;
      if (got == 0) {
        copied = ::FlushFileBuffers(out.Get());
        break;
      }
      if (!WriteAll(out.Get(), std::string_view(chunk.data(), got))) break;
    }
  }
  if (!copied) ::DeleteFileW(destination.c_str());
  return copied;
}

bool WriteFileFlushed(const fs::path& file, std::string_view bytes) {
  const THandle out(
      ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return out.IsValid() && WriteAll(out.Get(), bytes) && ::FlushFileBuffers(out.Get());
}

bool RenameReplacing(const fs::path& from, const fs::path& to) {
  constexpr DWORD Flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (::MoveFileExW(from.c_str(), to.c_str(), Flags)) return true;
  // A read-only file cannot be replaced; an installed one may be, from an older copy of the program.
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return false;
  if (!::SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  if (::MoveFileExW(from.c_str(), to.c_str(), Flags)) return true;
  ::SetFileAttributesW(to.c_str(), attributes);
  return false;
}

// A folder's entries cannot be flushed on their own on Windows; NTFS journals the renames.
void FlushFolder(const fs::path&) {}

bool StartProgram(const fs::path& program, const fs::path& workingFolder, int settleMs) {
  std::error_code error;
  const fs::path absoluteProgram = fs::absolute(program, error);
  if (error) return false;
  const std::wstring application = absoluteProgram.native();
  // Paths cannot hold a double quote, so quoting the path makes it exactly one argument.
  std::wstring commandLine = L"\"" + application + L"\"";
  const wchar_t* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

  // Ours and inherited, by CreateProcessW and the shell alike.
  const std::string variable = StartedByUpdaterVariable;
  ::SetEnvironmentVariableW(std::wstring(variable.begin(), variable.end()).c_str(), L"1");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started{};
  // A console program gets its own window, as it would when opened from the desktop.
  if (::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                       folder, &startup, &started)) {
    ::CloseHandle(started.hThread);
    const THandle process(started.hProcess);
    DWORD exitCode = 0;
    if (settleMs <= 0 || ::WaitForSingleObject(process.Get(), static_cast<DWORD>(settleMs)) != WAIT_OBJECT_0)
      return true;
    return ::GetExitCodeProcess(process.Get(), &exitCode) && exitCode == 0;
  }
  // A program whose manifest asks for administrator rights can only be started through the shell, which shows
  // the elevation prompt. The path is the program's own, already refused by CreateProcessW for that one reason.
  if (::GetLastError() != ElevationRequiredError) return false;
  const HINSTANCE shellResult =
      ::ShellExecuteW(nullptr, L"open", application.c_str(), nullptr, folder, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(shellResult) > 32;
}

TFolderLock::TFolderLock(const fs::path& lockFile) {
  const HANDLE file = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  handle = reinterpret_cast<std::intptr_t>(file);
  OVERLAPPED whole{};
  held = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);
}

TFolderLock::~TFolderLock() {
  if (handle != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle));  // lets the lock go
}

TLogStamp LocalStampNow() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return {now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

bool AppendToFile(const fs::path& file, std::string_view headerIfCreated, std::string_view bytes) {
  // Append-only access: every write lands at the end, whoever else has the file open for reading or deleting.
  const THandle log(::CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!log.IsValid()) return false;
  const bool created = ::GetLastError() != ERROR_ALREADY_EXISTS;
  std::string content;
  if (created) content.assign(headerIfCreated);
  content.append(bytes);
  return WriteAll(log.Get(), content);
}
