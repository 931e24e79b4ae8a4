#pragma once
// The password folder: one owner-only file per sensor whose password this program set, and beside it the
// pending file of a new password that was sent but not yet confirmed. The pending file is written before the
// sensor sees the new password and becomes the current file once the sensor confirms it, so whatever happens in
// between (no reply, a crash), one of the two files holds the password the sensor has.

#include "PasswordCodec.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Where a sensor's password comes from when the thread has none: its file in the password folder, else the
// default-password setting.
struct TPasswordSource {
  std::filesystem::path PasswordFolder;                     // empty: PasswordFolderName under the current directory
  std::string DefaultPassword = DefaultSensorPasswordText;  // [COMMON] "DefaultSensorPassword", UTF-8
};

// The password the thread takes for a sensor with this serial number: the first 8 bytes of its password file, or
// the default when the file cannot be read or holds fewer than 8 bytes. A default setting that is not 8 bytes in
// Windows-1251 cannot be a sensor password; the built-in default stands in for it.
TPassword LoadSensorPassword(std::uint32_t serialNumber, const TPasswordSource& passwords);
// The folder of the password files: PasswordFolder, else PasswordFolderName under the current directory.
std::filesystem::path PasswordFolderPath(const TPasswordSource& passwords);
// The default-password setting as a sensor password, or the built-in default when the setting cannot be one.
TPassword ConfiguredDefaultPassword(const TPasswordSource& passwords);

// Stores `password` durably as the sensor's pending password (owner-only), creating the folder when missing.
// False when it cannot: the password must then not be sent.
bool StorePendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber, const TPassword& password);
// The pending password, when a complete pending file is there.
std::optional<TPassword> LoadPendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber);
// The sensor took the pending password: it replaces the password file. False when the rename fails; the pending
// file then stays, and the next password check finds the password there.
bool CommitPendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber);
// A password the sensor confirmed becomes its password file, unless LoadSensorPassword gives it already (the
// file holds it, or it is the default without a file). Written as a pending file and committed, so a failure
// leaves the old file. False when it could not be stored.
bool KeepConfirmedPassword(const TPasswordSource& passwords, std::uint32_t serialNumber, const TPassword& password);
// The sensor kept its password: the pending file goes, the password file stays. A missing file is no error.
void DiscardPendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber);
// The sensor holds its factory password again: both files go. A missing file is no error.
void RemovePasswordFiles(const TPasswordSource& passwords, std::uint32_t serialNumber);
