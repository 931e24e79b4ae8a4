#pragma once
// The firmware file last used for each sensor, by serial number: its path and SHA-256, kept in the user's data
// folder. A sensor left in its boot loader by a broken update can then be brought back with the same file, but
// only while that file still holds the bytes that were sent.

#include <QString>

#include <cstdint>
#include <optional>

// "firmware-files.json" in the user's data folder ($XDG_DATA_HOME/PEMURida, on Windows the local application
// data folder).
QString FirmwareMemoryPath();

// SHA-256 of the file's bytes in hex; empty when it cannot be read.
QString FileSha256(const QString& path);

// Records `firmwarePath` (made absolute) and its digest for `serial` in the memory at `memoryPath`, replacing the
// file whole. False with the file that failed (and the system's reason) in `error`.
bool RememberFirmware(const QString& memoryPath, std::uint32_t serial, const QString& firmwarePath, QString& error);

// The file remembered for `serial` when it still has the digest it was used with; nothing otherwise (none
// remembered, the memory unreadable, the file changed or gone).
std::optional<QString> RememberedFirmware(const QString& memoryPath, std::uint32_t serial);
