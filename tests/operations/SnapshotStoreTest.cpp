/*
 * Exercises the snapshot store and the settings comparison through their public calls only.
 * Snapshots are saved into a temporary root, then listed, found, pruned or refused, and the
 * store's files are inspected directly on disk. Each store test builds its own TTempFolder and
 * store, so no state is shared between tests. The two SettingsDiff tests work on literal JSON
 * objects.
 */
#include "FileContents.h"
#include "SettingsDiff.h"
#include "TReadOnlyFolder.h"
#include "TSnapshotStore.h"
#include "TTempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <filesystem>

namespace {

// Every snapshot here uses this serial, so they all share one sensor folder; the damaged-file case
// with serial 7 relies on differing from it.
constexpr std::uint32_t SnapshotSerial = 4021;

// Goes through UTF-16 so a temporary path with non-ASCII characters reaches Qt intact.
QString PathText(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

// NewPassword is included so the tests can check the store leaves it out of both the listed
// settings and the files; averageTime is what tells two snapshots apart.
TSnapshot SettingsSnapshot(int averageTime) {
  TSnapshot snapshot;
  snapshot.SerialNumber = SnapshotSerial;
  snapshot.Firmware = "PEMU-1.55";
  snapshot.Action = "write-settings";
  snapshot.Settings = QJsonObject{{"AverageTime", averageTime}, {"BtIdent", "PEMU"}, {"NewPassword", "secret12"}};
  return snapshot;
}

// Only *.json files, sorted by name, so a test sees exactly the snapshot files the sensor folder
// holds.
QStringList SnapshotFiles(const TSnapshotStore& store) {
  return QDir(store.SensorFolder(SnapshotSerial)).entryList({"*.json"}, QDir::Files, QDir::Name);
}

}  // namespace

TEST(SnapshotStore, SavedSnapshots_listNewestFirstWithTheirContentAndNoPassword) {
  TTempFolder folder;
  const TSnapshotStore store(PathText(folder.Path()));
  QString error;
  TSnapshot older = SettingsSnapshot(5);
  // Save gives each snapshot its Id, which also names its file; the later Find and pruning checks
  // rely on that.
  ASSERT_TRUE(store.Save(older, error)) << error.toStdString();
  TSnapshot newer = SettingsSnapshot(7);
  newer.Action = "tare write";
  newer.Tare = std::vector<TSnapshotTarePoint>{{0, 100}, {12.5, 2400}};
  ASSERT_TRUE(store.Save(newer, error)) << error.toStdString();
  // Only the newer snapshot gets confirmed fields, so the older one must list with Confirmed
  // empty.
  ASSERT_TRUE(store.RecordConfirmed(newer, {"AverageTime"}, error)) << error.toStdString();

  QStringList warnings;
  const std::vector<TSnapshot> listed = store.List(SnapshotSerial, warnings);
  EXPECT_TRUE(warnings.isEmpty());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].Id, newer.Id);
  EXPECT_EQ(listed[0].Action, "tare write");
  EXPECT_EQ(listed[0].Firmware, "PEMU-1.55");
  EXPECT_EQ(listed[0].TakenUtc, newer.TakenUtc);
  // The listed settings keep the other fields but drop NewPassword.
  EXPECT_EQ(listed[0].Settings, (QJsonObject{{"AverageTime", 7}, {"BtIdent", "PEMU"}}));
  ASSERT_TRUE(listed[0].Tare);
  EXPECT_EQ(*listed[0].Tare, *newer.Tare);
  EXPECT_EQ(listed[0].Confirmed, QStringList{"AverageTime"});
  EXPECT_EQ(listed[1].Id, older.Id);
  EXPECT_FALSE(listed[1].Tare);
  EXPECT_FALSE(listed[1].Confirmed);

  for (const QString& name : SnapshotFiles(store)) {
    const QString path = QDir(store.SensorFolder(SnapshotSerial)).filePath(name);
    EXPECT_FALSE(QString::fromStdString(ReadWholeFile(path.toStdString())).contains("secret12"))
        << name.toStdString();
#ifndef _WIN32
    // Each file must be readable and writable by its owner only; this is checked only off Windows.
    EXPECT_EQ(
        QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
#endif
  }
  ASSERT_TRUE(store.Find(SnapshotSerial, older.Id, error));
  // An Id with no file fails, and the error names that Id.
  EXPECT_FALSE(store.Find(SnapshotSerial, "19990101-000000-000", error));
  EXPECT_TRUE(error.contains("19990101-000000-000"));
}

TEST(SnapshotStore, FullFolder_dropsOnlyTheOldest) {
  TTempFolder folder;
  const TSnapshotStore store(PathText(folder.Path()));
  QString error;
  TSnapshot first = SettingsSnapshot(1);
  ASSERT_TRUE(store.Save(first, error)) << error.toStdString();
  // Older snapshots than the first, as a long-used store holds them.
  const QString firstFile = QDir(store.SensorFolder(SnapshotSerial)).filePath(first.Id + ".json");
  // Copies named 20000101-000000-001 up to N-1 fill the folder to exactly SnapshotsKeptPerSensor
  // files. Their year-2000 names rank them older than the first snapshot, which must survive.
  for (int i = 1; i < SnapshotsKeptPerSensor; ++i)
    ASSERT_TRUE(QFile::copy(firstFile, QDir(store.SensorFolder(SnapshotSerial))
                                           .filePath(QString("20000101-000000-%1.json").arg(i, 3, 10, QChar('0')))));
  ASSERT_EQ(SnapshotFiles(store).size(), SnapshotsKeptPerSensor);

  TSnapshot next = SettingsSnapshot(2);
  // One save over the limit removes exactly one file, the one named 001; 002, the first snapshot
  // and the new one stay.
  ASSERT_TRUE(store.Save(next, error)) << error.toStdString();
  const QStringList files = SnapshotFiles(store);
  EXPECT_EQ(files.size(), SnapshotsKeptPerSensor);
  EXPECT_FALSE(files.contains("20000101-000000-001.json"));
  EXPECT_TRUE(files.contains("20000101-000000-002.json"));
  EXPECT_TRUE(files.contains(first.Id + ".json"));
  EXPECT_TRUE(files.contains(next.Id + ".json"));
}

TEST(SnapshotStore, DamagedFiles_areSkippedWithAWarningAndTheOthersStayUsable) {
  // Each case writes one broken file beside a good snapshot: cut-off JSON, an empty file, a
  // top-level array, a different serial, missing settings, an unreadable time and a non-numeric
  // tare volume.
  const struct {
    const char* Name;
    const char* Content;
  } cases[] = {
      {"not JSON", "{\"format\": 1, \"serial\""},
      {"empty", ""},
      {"an array", "[1, 2]"},
      {"another sensor's",
       "{\"format\":1,\"serial\":7,\"time\":\"2026-01-01T00:00:00.000Z\",\"action\":\"x\",\"settings\":{}}"},
      {"no settings", "{\"format\":1,\"serial\":4021,\"time\":\"2026-01-01T00:00:00.000Z\",\"action\":\"x\"}"},
      {"a bad time", "{\"format\":1,\"serial\":4021,\"time\":\"noon\",\"action\":\"x\",\"settings\":{}}"},
      {"a bad tare row",
       "{\"format\":1,\"serial\":4021,\"time\":\"2026-01-01T00:00:00.000Z\",\"action\":\"x\",\"settings\":{},"
       "\"tare\":[{\"volume\":\"ten\",\"raw\":1}]}"},
  };
  for (const auto& damaged : cases) {
    SCOPED_TRACE(damaged.Name);
    TTempFolder folder;
    const TSnapshotStore store(PathText(folder.Path()));
    QString error;
    TSnapshot good = SettingsSnapshot(5);
    ASSERT_TRUE(store.Save(good, error)) << error.toStdString();
    QFile file(QDir(store.SensorFolder(SnapshotSerial)).filePath("20000101-000000-000.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged.Content);
    file.close();

    QStringList warnings;
    const std::vector<TSnapshot> listed = store.List(SnapshotSerial, warnings);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].Id, good.Id);
    // The broken file costs exactly one warning, and that warning names the file.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("20000101-000000-000.json")) << warnings[0].toStdString();
  }
}

TEST(SnapshotStore, UnwritableFolder_failsWithTheReasonAndKeepsNothing) {
  TTempFolder folder;
  const QString root = PathText(folder.Path());
  const TSnapshotStore store(root);
  ASSERT_TRUE(QDir().mkpath(store.SensorFolder(SnapshotSerial)));
  const TReadOnlyFolder readOnly(store.SensorFolder(SnapshotSerial));
  // When the folder cannot be made read-only here, the test is skipped rather than failed.
  if (!readOnly.Holds()) GTEST_SKIP() << ReadOnlyFolderUnavailable;
  TSnapshot snapshot = SettingsSnapshot(5);
  QString error;
  EXPECT_FALSE(store.Save(snapshot, error));
  EXPECT_FALSE(error.isEmpty());
  // A failed save must leave no JSON file behind, partial or whole.
  EXPECT_TRUE(SnapshotFiles(store).isEmpty());
}

TEST(SettingsDiff, ListsOnlyFieldsBothHoldWithDifferentValues) {
  const QJsonObject sensor{{"AverageTime", 5}, {"BtIdent", "PEMU"}, {"Protocol", 1}, {"Pin", "1234"}};
  const QJsonObject snapshot{{"AverageTime", 7}, {"BtIdent", "PEMU"}, {"Protocol", 2}, {"LevelFull", 3}};
  // Pin exists only on the sensor and LevelFull only in the snapshot, so neither counts; BtIdent
  // matches, leaving AverageTime and Protocol.
  const std::vector<TSettingDifference> rows = DiffSettings(sensor, snapshot);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Field, "AverageTime");
  EXPECT_EQ(rows[0].Sensor, 5);
  EXPECT_EQ(rows[0].Other, 7);
  EXPECT_EQ(rows[1].Field, "Protocol");
  EXPECT_TRUE(DiffSettings(sensor, sensor).empty());
}

TEST(SettingsDiff, RestoreWords_writeEachDifferingParameterWhole) {
  const QJsonObject sensor{{"AverageTime", 5}, {"AutoIssueMode", 1}, {"AutoIssueInterval", 20}, {"BtIdent", "A"}};
  const QJsonObject snapshot{{"AverageTime", 5}, {"AutoIssueMode", 1}, {"AutoIssueInterval", 30}, {"BtIdent", "B"}};
  // AutoIssueMode is equal on both sides yet is written, because it goes out together with
  // AutoIssueInterval. The order follows the parameters, not the alphabet, since AutoIssueInterval
  // would sort first.
  EXPECT_EQ(RestoreWords(sensor, snapshot),
            (std::vector<std::string>{"AutoIssueMode=1", "AutoIssueInterval=30", "BtIdent=B"}));
  EXPECT_TRUE(RestoreWords(sensor, sensor).empty());
}
