/*
 * Writes the command window's non-empty lines as Windows-1251 text with CR LF ends through an
 * atomic, owner-only file write.
 */
#include "CommandFile.h"

#include "AtomicFile.h"
#include "Cp1251.h"

#include <filesystem>

bool WriteCommandFile(const QString& path, const std::vector<std::string>& lines, QString* error) {
  std::string bytes;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    bytes += ToCp1251(line);
    bytes += "\r\n";
  }
  // Command lines carry sensor passwords: owner-only.
  const std::error_code written =
      WriteFileAtomic(std::filesystem::path(path.toStdU16String()), bytes, TFileAccess::OwnerOnly);
  // error is filled only when the write failed and a pointer was given.
  if (written && error) *error = QString::fromStdString(written.message());
  return !written;
}
