/*
 * Keeps per-sensor password files under the password folder, as a current file and a pending file
 * named by serial number. Reads go through ReadPasswordFile, which needs at least eight bytes, and
 * fall back to the configured default. A new password is first stored as the pending file, then
 * either committed over the current one with ReplaceFileDurably or discarded.
 * KeepConfirmedPassword reuses the same store-then-commit path.
 */
#include "PasswordStore.h"

#include "AtomicFile.h"

#include <fstream>
#include <system_error>
#include <vector>

namespace {

// Nothing longer is a password file; reading stops there.
constexpr std::size_t PasswordFileReadBytes = 64;

std::optional<TPassword> ReadPasswordFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> content(PasswordFileReadBytes);
  // At most PasswordFileReadBytes are read; gcount trims the buffer to what arrived, so
  // DecodePasswordFile refuses a file under eight bytes.
  file.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(file.gcount()));
  return DecodePasswordFile(content);
}

std::filesystem::path CurrentFile(const TPasswordSource& passwords, std::uint32_t serialNumber) {
  return PasswordFolderPath(passwords) / PasswordFileName(serialNumber);
}

std::filesystem::path PendingFile(const TPasswordSource& passwords, std::uint32_t serialNumber) {
  return PasswordFolderPath(passwords) / PendingPasswordFileName(serialNumber);
}

}  // namespace

TPassword LoadSensorPassword(std::uint32_t serialNumber, const TPasswordSource& passwords) {
  if (const std::optional<TPassword> stored = ReadPasswordFile(CurrentFile(passwords, serialNumber))) return *stored;
  return ConfiguredDefaultPassword(passwords);
}

std::filesystem::path PasswordFolderPath(const TPasswordSource& passwords) {
  if (!passwords.PasswordFolder.empty()) return passwords.PasswordFolder;
  std::error_code error;
  // When current_path fails it gives an empty path, so the folder becomes the relative name alone.
  return std::filesystem::current_path(error) / PasswordFolderName;
}

TPassword ConfiguredDefaultPassword(const TPasswordSource& passwords) {
  if (const std::optional<TPassword> configured = PasswordFromText(passwords.DefaultPassword)) return *configured;
  // The built-in default is dereferenced unchecked, so it must stay exactly eight bytes after
  // conversion.
  return *PasswordFromText(DefaultSensorPasswordText);
}

bool StorePendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber, const TPassword& password) {
  // A true-valued result from CreateOwnerOnlyFolder, like one from WriteFileAtomic below, is taken
  // as failure, so nothing is written when the folder could not be made.
  if (CreateOwnerOnlyFolder(PasswordFolderPath(passwords))) return false;
  return !WriteFileAtomic(PendingFile(passwords, serialNumber), EncodePasswordFile(password), TFileAccess::OwnerOnly);
}

std::optional<TPassword> LoadPendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber) {
  return ReadPasswordFile(PendingFile(passwords, serialNumber));
}

bool CommitPendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber) {
  return !ReplaceFileDurably(PendingFile(passwords, serialNumber), CurrentFile(passwords, serialNumber));
}

bool KeepConfirmedPassword(const TPasswordSource& passwords, std::uint32_t serialNumber, const TPassword& password) {
  // Comparing first avoids rewriting a file that already holds the password, or creating one for
  // the default when no file exists.
  if (LoadSensorPassword(serialNumber, passwords) == password) return true;
  // The commit runs only after a successful store, so a failed write never replaces the current
  // file.
  return StorePendingPassword(passwords, serialNumber, password) && CommitPendingPassword(passwords, serialNumber);
}

void DiscardPendingPassword(const TPasswordSource& passwords, std::uint32_t serialNumber) {
  std::error_code ignored;
  std::filesystem::remove(PendingFile(passwords, serialNumber), ignored);
}

void RemovePasswordFiles(const TPasswordSource& passwords, std::uint32_t serialNumber) {
  DiscardPendingPassword(passwords, serialNumber);
  std::error_code ignored;
  std::filesystem::remove(CurrentFile(passwords, serialNumber), ignored);
}
