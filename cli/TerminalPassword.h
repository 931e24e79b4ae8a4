#pragma once
// A password typed at the terminal without echo, so it appears neither on the screen nor in the process list.

#include <QString>

#include <optional>

// Shows `prompt` on stderr and reads one line from the terminal with echo off; nothing when standard input is not
// a terminal or the input ended.
std::optional<QString> ReadPasswordFromTerminal(const QString& prompt);
