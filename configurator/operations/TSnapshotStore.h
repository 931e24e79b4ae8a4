#pragma once
// What a sensor held before a write changed it: one JSON file per snapshot under
// "<root>/<serial>/", the newest SnapshotsKeptPerSensor of each sensor kept. The window and pemuctl take one before
// every command that changes a sensor, so a wrong write can be seen and undone.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

constexpr int SnapshotsKeptPerSensor = 100;

struct TSnapshotTarePoint {
  double VolumeLitres = 0;
  std::int32_t Raw = 0;
  bool operator==(const TSnapshotTarePoint&) const = default;
};

struct TSnapshot {
  QString Id;  // the file's base name, given by Save; sorts as the snapshots were taken
  std::uint32_t SerialNumber = 0;
  QString Firmware;
  QDateTime TakenUtc;
  QString Action;        // the command that followed, as pemuctl names it ("write-settings", "tare write", ...)
  QJsonObject Settings;  // by the field names write-settings takes; never a password
  std::optional<std::vector<TSnapshotTarePoint>> Tare;  // only when the action writes the tare table
  std::optional<QStringList> Confirmed;                 // the fields the sensor confirmed; unset until recorded
};

class TSnapshotStore {
 public:
  // `root` is the folder that holds one folder per serial number.
  explicit TSnapshotStore(QString root);
  // "$XDG_DATA_HOME/PEMURida/history" (default ~/.local/share/...); on Windows under the local application data.
  static QString DefaultRoot();

  QString SensorFolder(std::uint32_t serialNumber) const;
  // Writes `snapshot` as a new file (atomically, owner-only), sets its Id and TakenUtc, and drops the oldest files
  // beyond the kept number. False with the reason in `error`: then the write it guards must not be sent.
  bool Save(TSnapshot& snapshot, QString& error) const;
  // Rewrites the snapshot's file with the fields the sensor confirmed.
  bool RecordConfirmed(const TSnapshot& snapshot, const QStringList& confirmed, QString& error) const;
  // The sensor's snapshots, newest first. A file that cannot be read as a snapshot is skipped with a line in
  // `warnings`; the others are listed.
  std::vector<TSnapshot> List(std::uint32_t serialNumber, QStringList& warnings) const;
  std::optional<TSnapshot> Find(std::uint32_t serialNumber, const QString& id, QString& error) const;

 private:
  bool Write(const TSnapshot& snapshot, QString& error) const;
  QString root_;
};
