#pragma once
// Command files (".atc"): the command lines of the command window's table, for passing to remote devices by
// other means.

#include <QString>

#include <string>
#include <vector>

// Writes each non-empty line in Windows-1251 followed by CR LF, no byte-order mark; no lines give an empty file.
// The file is replaced only when complete, so a failed save leaves the old one; it is readable by its owner only.
// False with the reason in `error`.
bool WriteCommandFile(const QString& path, const std::vector<std::string>& lines, QString* error = nullptr);
