/*
 * Installs an unhandled-exception filter that writes a short crash report into the program folder
 * or, failing that, the temp folder. InstallCrashHandler copies both folders and the version text
 * into fixed global buffers beforehand, so after a fault the filter only formats and writes. The
 * filter handles nothing, so the process then ends as it otherwise would.
 */
#include "CrashHandler.h"

#include "ProgramVersion.h"

#include <QDir>

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <cwchar>

namespace {

// A folder this long or longer is stored empty by CopyPath rather than cut short.
constexpr std::size_t PathChars = 32768;

// Prepared at installation; after a fault the filter only formats into fixed buffers and writes.
wchar_t ReportFolder[PathChars];
wchar_t FallbackFolder[PathChars];
char VersionText[64];

void CopyPath(wchar_t (&target)[PathChars], const QString& folder) {
  const QString native = QDir::toNativeSeparators(QDir::cleanPath(folder));
  target[0] = L'\0';
  // An empty or overlong folder leaves the target empty, and OpenReport then skips that folder.
  if (native.isEmpty() || static_cast<std::size_t>(native.size()) >= PathChars) return;
  wcsncpy_s(target, reinterpret_cast<const wchar_t*>(native.utf16()), _TRUNCATE);
}

HANDLE OpenReport(const wchar_t* folder, long long unixTime) {
  if (folder[0] == L'\0') return INVALID_HANDLE_VALUE;
  // Static: 32832 wide characters (about 64 KiB) would otherwise sit on the stack of the thread
  // that faulted.
  static wchar_t path[PathChars + 64];
  if (_snwprintf_s(path, _TRUNCATE, L"%ls\\PEMURida-crash-%lld.txt", folder, unixTime) < 0)
    return INVALID_HANDLE_VALUE;
  // CREATE_NEW fails when a file of that name already exists, so nothing is overwritten; the
  // caller then tries the fallback folder.
  return CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  const long long unixTime = static_cast<long long>(std::time(nullptr));
  HANDLE file = OpenReport(ReportFolder, unixTime);
  if (file == INVALID_HANDLE_VALUE) file = OpenReport(FallbackFolder, unixTime);
  if (file != INVALID_HANDLE_VALUE) {
    char text[512];
    // With _TRUNCATE an overlong text returns -1 instead of ending the process, and the check
    // below then writes nothing.
    const int length = _snprintf_s(text, _TRUNCATE,
                                   "PEMURida crash report\r\nException: 0x%08lX\r\nAddress: %p\r\nVersion: %s\r\n"
                                   "Time: %lld\r\n",
                                   info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress,
                                   VersionText, unixTime);
    DWORD written = 0;
    if (length > 0) WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
  }
  // The system's own error reporting then ends the process as it would have without us.
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void InstallCrashHandler(const QString& programFolder) {
  CopyPath(ReportFolder, programFolder);
  CopyPath(FallbackFolder, QDir::tempPath());
  const TProgramVersion version = ProgramVersion();
  // Each part as unsigned decimal: 2, 0 and 15 give "2.0.15".
  _snprintf_s(VersionText, _TRUNCATE, "%u.%u.%u", version.Major, version.Minor, version.Release);
  // Only exceptions that no other handler took reach this filter.
  SetUnhandledExceptionFilter(OnUnhandledException);
}
