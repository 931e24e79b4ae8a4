#pragma once
// The sensor's event log as CSV: ";"-separated UTF-8 with a byte-order mark, the form spreadsheets open directly.
// The window's export and the copy kept before an erase (window and pemuctl) write it.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Date, action, description; the first row the caller gives is the captions.
using TLogCsvRow = std::array<QString, 3>;

// Writes `rows`, one line each; the file is replaced only once it is whole. False when it cannot be written.
bool WriteLogCsv(const QString& path, const std::vector<TLogCsvRow>& rows);

// Keeps the log read just before an erase beside the sensor's snapshots ("log-<UTC time>.csv"), so the erase
// loses nothing. False when it could not be written: the log must not be erased then. `path` names the file.
bool SaveLogBeforeClear(std::uint32_t serialNumber, const std::vector<TLogCsvRow>& rows, QString& path);
