/*
 * Reads one line with echo switched off through termios, then restores the saved settings; the
 * ending newline is never kept.
 */
#include "TerminalPassword.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

std::optional<QString> ReadPasswordFromTerminal(const QString& prompt) {
  if (!isatty(STDIN_FILENO)) return std::nullopt;
  std::fputs(prompt.toUtf8().constData(), stderr);
  std::fflush(stderr);
  termios saved{};
  // If tcgetattr fails, the line is still read, but with echo on.
  const bool echoOff = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (echoOff) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  std::string line;
  bool ended = true;
  for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
    if (c == '\n') {
      ended = false;
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  if (echoOff) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  // The Enter the user typed was not echoed either.
  std::fputc('\n', stderr);
  // End of input before any character gives nothing, while Enter alone gives an empty password.
  if (ended && line.empty()) return std::nullopt;
  return QString::fromUtf8(line);
}
