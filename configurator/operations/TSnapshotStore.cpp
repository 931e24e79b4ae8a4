/*
 * Keeps settings snapshots as indented JSON files, one per snapshot, in a folder per serial number
 * under the store's root. Save stamps the time, picks a free Id from it, writes the file through
 * Write and prunes the oldest files. RecordConfirmed rewrites that same file with the confirmed
 * fields. List parses every file newest first, and Find searches that list by Id. ToJson and
 * FromJson define the file format: FromJson refuses a file whose format number, serial, action,
 * settings, time or tare rows lack the expected types.
 */
#include "TSnapshotStore.h"

#include "AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

static constexpr int SnapshotFormat = 1;
// Milliseconds, so that a write and the restore right after it get two names in time order.
static const QString IdTimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");
static const QString JsonSuffix = QStringLiteral(".json");

// Translated in the "TSnapshotStore" context.
static QString StoreText(const char* source) { return QCoreApplication::translate("TSnapshotStore", source); }

// Built from UTF-16, so the path does not pass through a local 8-bit encoding.
static std::filesystem::path LocalPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

static QJsonObject ToJson(const TSnapshot& snapshot) {
  QJsonObject settings = snapshot.Settings;
  // A password is never kept, whoever filled the settings.
  settings.remove(QStringLiteral("NewPassword"));
  settings.remove(QStringLiteral("Password"));
  // The serial is stored as qint64 so the full uint32 range fits as a JSON number.
  QJsonObject object{{"format", SnapshotFormat},      {"serial", static_cast<qint64>(snapshot.SerialNumber)},
                     {"firmware", snapshot.Firmware}, {"time", snapshot.TakenUtc.toString(Qt::ISODateWithMs)},
                     {"action", snapshot.Action},     {"settings", settings}};
  // "tare" and "confirmed" are written only when set. FromJson reads an absent key as unset.
  if (snapshot.Tare) {
    QJsonArray points;
    for (const TSnapshotTarePoint& point : *snapshot.Tare)
      points.append(QJsonObject{{"volume", point.VolumeLitres}, {"raw", point.Raw}});
    object.insert("tare", points);
  }
  if (snapshot.Confirmed) object.insert("confirmed", QJsonArray::fromStringList(*snapshot.Confirmed));
  return object;
}

static std::optional<TSnapshot> FromJson(const QByteArray& bytes, const QString& id) {
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  // object() of a document that is not an object is empty, and isObject() refuses that document
  // next.
  const QJsonObject object = document.object();
  if (!document.isObject() || object.value("format").toInt() != SnapshotFormat ||
      !object.value("serial").isDouble() || !object.value("action").isString() ||
      !object.value("settings").isObject())
    return std::nullopt;
  TSnapshot snapshot;
  snapshot.Id = id;
  // The serial is only checked to be a number. List then compares it with the serial of the folder
  // it was read from.
  snapshot.SerialNumber = static_cast<std::uint32_t>(object.value("serial").toInteger());
  snapshot.Firmware = object.value("firmware").toString();
  snapshot.TakenUtc = QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs);
  // A time that does not parse refuses the whole file.
  if (!snapshot.TakenUtc.isValid()) return std::nullopt;
  snapshot.Action = object.value("action").toString();
  snapshot.Settings = object.value("settings").toObject();
  if (object.contains("tare")) {
    if (!object.value("tare").isArray()) return std::nullopt;
    std::vector<TSnapshotTarePoint> points;
    for (const QJsonValue& point : object.value("tare").toArray()) {
      const QJsonObject row = point.toObject();
      // One row with a non-number volume or raw refuses the whole file, not just that row.
      if (!row.value("volume").isDouble() || !row.value("raw").isDouble()) return std::nullopt;
      points.push_back({row.value("volume").toDouble(), static_cast<std::int32_t>(row.value("raw").toInteger())});
    }
    snapshot.Tare = std::move(points);
  }
  if (object.contains("confirmed")) {
    QStringList confirmed;
    // Entries are not type-checked. A "confirmed" value that is not an array gives an empty list
    // that still counts as set.
    for (const QJsonValue& field : object.value("confirmed").toArray()) confirmed.append(field.toString());
    snapshot.Confirmed = confirmed;
  }
  return snapshot;
}

TSnapshotStore::TSnapshotStore(QString root) : root_(std::move(root)) {}

QString TSnapshotStore::DefaultRoot() {
  // Only a path. Save creates the folders when it first writes.
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("PEMURida/history"));
}

QString TSnapshotStore::SensorFolder(std::uint32_t serialNumber) const {
  return QDir(root_).filePath(QString::number(serialNumber));
}

bool TSnapshotStore::Write(const TSnapshot& snapshot, QString& error) const {
  // The file is named by Id and overwritten in place, which lets RecordConfirmed replace the file
  // Save wrote.
  const QString path = QDir(SensorFolder(snapshot.SerialNumber)).filePath(snapshot.Id + JsonSuffix);
  const QByteArray bytes = QJsonDocument(ToJson(snapshot)).toJson(QJsonDocument::Indented);
  if (const std::error_code failed = WriteFileAtomic(
          LocalPath(path), std::string_view(bytes.constData(), bytes.size()), TFileAccess::OwnerOnly)) {
    error = StoreText("Не удалось сохранить снимок настроек %1: %2")
                .arg(QDir::toNativeSeparators(path), QString::fromStdString(failed.message()));
    return false;
  }
  return true;
}

bool TSnapshotStore::Save(TSnapshot& snapshot, QString& error) const {
  const QDir folder(SensorFolder(snapshot.SerialNumber));
  if (!QDir().mkpath(folder.path())) {
    error = StoreText("Не удалось создать папку снимков %1").arg(QDir::toNativeSeparators(folder.path()));
    return false;
  }
  // The caller's time and Id are replaced. Both are taken from the current UTC time to the
  // millisecond.
  snapshot.TakenUtc = QDateTime::currentDateTimeUtc();
  const QString base = snapshot.TakenUtc.toString(IdTimeFormat);
  snapshot.Id = base;
  // A second save within the same millisecond gets "<base>-1", a third "<base>-2", and so on.
  for (int n = 1; folder.exists(snapshot.Id + JsonSuffix); ++n) snapshot.Id = base + '-' + QString::number(n);
  if (!Write(snapshot, error)) return false;

  // Pruning is best effort: a file that stays is one snapshot too many, never a lost one.
  QStringList files = folder.entryList({'*' + JsonSuffix}, QDir::Files, QDir::Name);
  for (qsizetype extra = files.size() - SnapshotsKeptPerSensor; extra > 0; --extra)
    QFile::remove(folder.filePath(files.takeFirst()));
  return true;
}

bool TSnapshotStore::RecordConfirmed(const TSnapshot& snapshot, const QStringList& confirmed, QString& error) const {
  // A copy, so the caller's snapshot keeps its own Confirmed.
  TSnapshot recorded = snapshot;
  recorded.Confirmed = confirmed;
  return Write(recorded, error);
}

std::vector<TSnapshot> TSnapshotStore::List(std::uint32_t serialNumber, QStringList& warnings) const {
  const QDir folder(SensorFolder(serialNumber));
  std::vector<TSnapshot> snapshots;
  // Ids begin with the timestamp, so reversed name order lists the newest first.
  const QStringList files = folder.entryList({'*' + JsonSuffix}, QDir::Files, QDir::Name | QDir::Reversed);
  for (const QString& name : files) {
    QFile file(folder.filePath(name));
    std::optional<TSnapshot> snapshot;
    // The Id comes from the file name without ".json", not from the file's content.
    if (file.open(QIODevice::ReadOnly)) snapshot = FromJson(file.readAll(), name.chopped(JsonSuffix.size()));
    // A file whose serial differs from its folder's is reported as damaged, the same as an
    // unreadable one.
    if (!snapshot || snapshot->SerialNumber != serialNumber) {
      warnings.append(StoreText("Снимок %1 повреждён и пропущен").arg(QDir::toNativeSeparators(file.fileName())));
      continue;
    }
    snapshots.push_back(std::move(*snapshot));
  }
  return snapshots;
}

std::optional<TSnapshot> TSnapshotStore::Find(std::uint32_t serialNumber, const QString& id, QString& error) const {
  QStringList warnings;
  // Every file is read and parsed to find one Id. List's warnings are dropped.
  for (TSnapshot& snapshot : List(serialNumber, warnings)) {
    if (snapshot.Id == id) return std::move(snapshot);
  }
  // Set only when no snapshot has the Id.
  error = StoreText("Снимок %1 датчика %2 не найден").arg(id).arg(serialNumber);
  return std::nullopt;
}
