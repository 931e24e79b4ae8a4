/*
 * Remembers, per sensor serial, the firmware file last used, in a JSON file under the generic data
 * location. Each serial, in decimal, keys an object holding the file's absolute path and its
 * SHA-256. A remembered path is offered again only while the file still has that digest.
 */
#include "FirmwareMemory.h"

#include "AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <filesystem>

namespace {

QJsonObject ReadMemory(const QString& memoryPath) {
  QFile file(memoryPath);
  // A missing file, or text that is not a JSON object, reads as an empty object, so the next save
  // starts a fresh map.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

}  // namespace

QString FirmwareMemoryPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("PEMURida/firmware-files.json"));
}

QString FileSha256(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

bool RememberFirmware(const QString& memoryPath, std::uint32_t serial, const QString& firmwarePath, QString& error) {
  const QString absolute = QFileInfo(firmwarePath).absoluteFilePath();
  const QString digest = FileSha256(absolute);
  // The digest is taken before anything is written, so an unreadable firmware file leaves the
  // memory untouched and names the file in `error`.
  if (digest.isEmpty()) {
    error = absolute;
    return false;
  }
  QJsonObject memory = ReadMemory(memoryPath);
  // A later file for the same serial replaces the earlier entry.
  memory[QString::number(serial)] = QJsonObject{{"path", absolute}, {"sha256", digest}};
  if (!QDir().mkpath(QFileInfo(memoryPath).path())) {
    error = memoryPath;
    return false;
  }
  const QByteArray json = QJsonDocument(memory).toJson(QJsonDocument::Indented);
  const std::error_code failure = WriteFileAtomic(
      std::filesystem::path(memoryPath.toStdU16String()),
      std::string_view(json.constData(), static_cast<std::size_t>(json.size())), TFileAccess::Default);
  if (!failure) return true;
  error = QStringLiteral("%1: %2").arg(memoryPath, QString::fromLocal8Bit(failure.message().c_str()));
  return false;
}

std::optional<QString> RememberedFirmware(const QString& memoryPath, std::uint32_t serial) {
  const QJsonObject entry = ReadMemory(memoryPath)[QString::number(serial)].toObject();
  const QString path = entry["path"].toString();
  const QString digest = entry["sha256"].toString();
  // A moved, missing or changed file yields nothing, since its digest no longer matches or is
  // empty.
  if (path.isEmpty() || digest.isEmpty() || FileSha256(path) != digest) return std::nullopt;
  return path;
}
