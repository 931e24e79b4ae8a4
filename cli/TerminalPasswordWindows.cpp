/*
 * Reads one line from the console with echo switched off through the console mode, then restores
 * the mode it found.
 */
#include "TerminalPassword.h"

#include <windows.h>

#include <cstdio>
#include <string>

std::optional<QString> ReadPasswordFromTerminal(const QString& prompt) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  // GetConsoleMode fails for a pipe or a file: not a terminal.
  if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved)) return std::nullopt;
  std::fputs(prompt.toUtf8().constData(), stderr);
  std::fflush(stderr);
  // Line input stays on, so ReadConsoleW returns only once Enter is pressed, in chunks of at most
  // 256 characters.
  SetConsoleMode(input, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  std::wstring line;
  wchar_t buffer[256];
  DWORD read = 0;
  bool ended = true;
  while (ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &read, nullptr) && read > 0) {
    line.append(buffer, read);
    if (line.find(L'\n') != std::wstring::npos) {
      ended = false;
      break;
    }
  }
  SetConsoleMode(input, saved);
  std::fputc('\n', stderr);
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  if (ended && line.empty()) return std::nullopt;
  return QString::fromStdWString(line);
}
