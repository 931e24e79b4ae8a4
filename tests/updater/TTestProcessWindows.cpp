/*
 * Implements TTestProcess with CreateProcessW: it builds a quoted command line, gives the child
 * the read end of a pipe as standard input and the test's own output and error handles, and keeps
 * the process handle and the pipe's write end. WaitForExit reads the exit code and closes the
 * handle once the process ends; the destructor closes the input, then terminates and waits for any
 * process still held.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "TTestProcess.h"

namespace {

// One argument as the C run time splits a command line: backslashes double only before a quote.
void AppendQuoted(std::wstring& commandLine, const std::wstring& argument) {
  // Every argument is quoted, so spaces and empty arguments survive the split.
  commandLine += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and one more escapes the quote: a\"b becomes
    // "a\\\"b"; backslashes before any other character stay as they are.
    commandLine.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    commandLine += c;
  }
  commandLine.append(backslashes * 2, L'\\');
  commandLine += L'"';
}

}  // namespace

struct TTestProcess::TState {
  HANDLE process = nullptr;
  HANDLE input = nullptr;
};

TTestProcess::TTestProcess(const std::filesystem::path& program, const std::vector<std::filesystem::path>& arguments,
                           const std::optional<std::filesystem::path>& argument0)
    : state(std::make_unique<TState>()) {
  // Both pipe ends are created inheritable; CreateProcessW below passes inheritance on, and only
  // the read end keeps it.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // If the pipe cannot be made the object stays unstarted, with no input.
  if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return;
  // Only the child's end is inherited, so the input really closes with CloseInput.
  ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

  std::wstring commandLine;
  AppendQuoted(commandLine, argument0.value_or(program).native());
  for (const auto& argument : arguments) {
    commandLine += L' ';
    AppendQuoted(commandLine, argument.native());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  const auto start = [&] {
    // The command line is passed as a writable buffer, as CreateProcessW requires.
    return ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                            &startup, &started);
  };
  // Under Wine on a loaded machine a start now and then fails at once, as wine-run.sh sees too: one more try.
  if (start() || (::Sleep(200), start())) {
    ::CloseHandle(started.hThread);
    // Only the process handle is kept; the thread handle is closed at once.
    state->process = started.hProcess;
  }
  ::CloseHandle(readEnd);
  // The write end is kept even when both starts failed, so CloseInput still releases it.
  state->input = writeEnd;
}

TTestProcess::~TTestProcess() {
  CloseInput();
  if (state->process != nullptr) {
    ::TerminateProcess(state->process, 1);
    ::WaitForSingleObject(state->process, INFINITE);
    ::CloseHandle(state->process);
  }
}

bool TTestProcess::IsStarted() const { return state->process != nullptr; }

// Id is 0 when no process is held.
std::uint32_t TTestProcess::Id() const { return state->process == nullptr ? 0 : ::GetProcessId(state->process); }

void TTestProcess::CloseInput() {
  if (state->input != nullptr) ::CloseHandle(state->input);
  state->input = nullptr;
}

std::optional<int> TTestProcess::WaitForExit(std::chrono::milliseconds bound) {
  if (state->process == nullptr) return std::nullopt;
  // On a timeout the handle stays open, so the destructor still terminates the process.
  if (::WaitForSingleObject(state->process, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  ::GetExitCodeProcess(state->process, &code);
  ::CloseHandle(state->process);
  // The handle is dropped here so the destructor does not terminate a process that has already
  // ended.
  state->process = nullptr;
  // A code of 0xFFFFFFFF, which exit(-1) gives, converts to -1, matching the Linux side.
  return static_cast<int>(code);
}
