// Snapshots before pemuctl's writes, and history, diff, restore and undo on them, against a simulated sensor on a
// real pseudo-terminal, with the snapshot store in the test's own folder.

#include "SensorParamIds.h"
#include "SimSensorSetup.h"
#include "TPemuctlOnBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// The serial number names the sensor's folder in the snapshot store, as SensorFolder shows.
constexpr std::uint8_t HistoryAddress = 4;
constexpr std::uint32_t HistorySerial = 7654321;

class PemuctlHistory : public TPemuctlOnBus {
 protected:
  void SetUp() override {
    TPemuctlOnBus::SetUp();
    TSimSensorConfig config = Sensor(HistoryAddress);
    config.SerialNumber = HistorySerial;
    // A two-point table, so the tare test can tell the restored table from the three-point one it
    // writes.
    config.Tare = {{1000, 100}, {2000, 200}};
    sensor_ = &StartBus({config});
    environment_ = QProcessEnvironment::systemEnvironment();
    // Removed so that a password set on the machine cannot reach the runs.
    environment_.remove("PEMU_SENSOR_PASSWORD");
    // Points the snapshot store into the test's folder. SensorFolder builds paths under this same
    // data folder.
    environment_.insert("XDG_DATA_HOME", File("data"));
  }

  TRunResult Run(const QStringList& arguments) const {
    // Every run gets the sensor's address arguments and --json appended last.
    return RunPemuctl(At(HistoryAddress, arguments) << "--json", folder_.path(), environment_);
  }
  QJsonValue JsonOut(const TRunResult& result) const {
    // More or fewer than one output line yields a default, null QJsonValue, which equals none of
    // the arrays or objects the tests expect.
    return result.Out.size() == 1 ? Json(result.Out[0]) : QJsonValue();
  }
  QString SensorFolder() const { return File("data/PEMURida/history/" + QString::number(HistorySerial)); }
  // Fails the calling test if history itself fails. The array lists the newest snapshot first, as
  // the undo test checks.
  QJsonArray History() const {
    const TRunResult history = Run({"history"});
    EXPECT_EQ(history.ExitCode, 0) << history.Err.join('\n').toStdString();
    return JsonOut(history).toArray();
  }
  // Counts the settings writes the sensor received, so a test can tell whether a command wrote
  // anything.
  std::uint64_t SettingsWrites() { return sensor_->SettingsCommands().WriteRequests(); }

  TSimSensor* sensor_ = nullptr;
  QProcessEnvironment environment_;
};

}  // namespace

TEST_F(PemuctlHistory, WriteThenUndo_putsTheSettingsBackAndUndoOfTheRestoreRedoesIt) {
  const paramDUT before = sensor_->Values();
  // 25 must differ from the starting value, or the write and the undo would change nothing
  // visible.
  ASSERT_NE(before.AverageTime, 25);
  const TRunResult write = Run({"write-settings", "AverageTime=25", "Protocol=1"});
  ASSERT_EQ(write.ExitCode, 0) << write.Err.join('\n').toStdString();

  const QJsonArray afterWrite = History();
  ASSERT_EQ(afterWrite.size(), 1);
  const QJsonObject snapshot = afterWrite[0].toObject();
  EXPECT_EQ(snapshot["action"], "write-settings");
  // confirmed lists the fields the sensor's echo confirmed, in the order they were written.
  EXPECT_EQ(snapshot["confirmed"], (QJsonArray{"AverageTime", "Protocol"}));
  const QString id = snapshot["id"].toString();

  // The snapshot is stored as <id>.json in the sensor's folder. It holds the state before the
  // write, with no password field and, for a settings write, no tare table.
  QFile file(QDir(SensorFolder()).filePath(id + ".json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(stored["serial"], static_cast<qint64>(HistorySerial));
  EXPECT_EQ(stored["firmware"], "PEMU-1.55");
  EXPECT_EQ(stored["settings"].toObject()["AverageTime"], before.AverageTime);
  EXPECT_FALSE(stored["settings"].toObject().contains("NewPassword"));
  EXPECT_FALSE(stored.contains("tare")) << "a settings write keeps no table";

  // Each diff row gives the sensor's current value as "sensor" and the snapshot's value as
  // "other". Only the two written fields appear.
  const TRunResult diff = Run({"diff", "--snapshot", id});
  EXPECT_EQ(diff.ExitCode, 0);
  EXPECT_EQ(JsonOut(diff),
            (QJsonArray{QJsonObject{{"field", "AverageTime"}, {"sensor", 25}, {"other", before.AverageTime}},
                        QJsonObject{{"field", "Protocol"}, {"sensor", 1}, {"other", before.Protocol}}}));

  const std::uint64_t writesBefore = SettingsWrites();
  const TRunResult undo = Run({"undo"});
  ASSERT_EQ(undo.ExitCode, 0) << undo.Err.join('\n').toStdString();
  EXPECT_EQ(JsonOut(undo),
            (QJsonObject{{"result", "Настройки записаны"}, {"confirmed", QJsonArray{"AverageTime", "Protocol"}}}));
  EXPECT_EQ(sensor_->Values().AverageTime, before.AverageTime);
  EXPECT_EQ(sensor_->Values().Protocol, before.Protocol);
  // undo sends one write holding just the fields that differ from the snapshot.
  EXPECT_EQ(SettingsWrites(), writesBefore + 1) << "one write of exactly the differing fields";
  // After the undo the sensor matches the snapshot, so the diff is empty.
  EXPECT_EQ(JsonOut(Run({"diff", "--snapshot", id})), QJsonArray{});

  // The undo made its own snapshot, recorded as a restore, which now lists before the original.
  const QJsonArray afterUndo = History();
  ASSERT_EQ(afterUndo.size(), 2);
  EXPECT_EQ(afterUndo[0].toObject()["action"], "restore");
  EXPECT_EQ(afterUndo[1].toObject()["id"], id);

  // A second undo takes the newest snapshot, the restore's own, and so writes 25 back.
  ASSERT_EQ(Run({"undo"}).ExitCode, 0);
  EXPECT_EQ(sensor_->Values().AverageTime, 25) << "the restore's own snapshot undoes the restore";
}

// A write the sensor's echo confirms only in part: the snapshot names the fields the sensor did take.
TEST_F(PemuctlHistory, PartlyEchoedWrite_recordsTheFieldsTheSensorTook) {
  // The echo for Protocol is corrupted, so the write fails with exit 1. The snapshot still records
  // AverageTime, which the sensor did take.
  sensor_->SettingsCommands().CorruptNextEcho(ParamId::Protocol);
  const TRunResult write = Run({"write-settings", "AverageTime=25", "Protocol=1"});
  EXPECT_EQ(write.ExitCode, 1);
  EXPECT_TRUE(write.Err.contains("Ошибка записи настроек")) << write.Err.join('\n').toStdString();
  const QJsonArray history = History();
  ASSERT_EQ(history.size(), 1);
  EXPECT_EQ(history[0].toObject()["confirmed"], QJsonArray{"AverageTime"});
}

TEST_F(PemuctlHistory, TareWriteThenRestore_putsTheTableBack) {
  const std::vector<TSimTarePoint> before = StoredTare(*sensor_);
  QFile table(File("tank.txt"));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  // Three points, tab-separated and ending in CRLF, unlike the sensor's two.
  table.write("Литры\tЗначение АЦП\r\n5\t50\r\n15\t150\r\n25\t250\r\n");
  table.close();
  ASSERT_EQ(Run({"tare", "write", File("tank.txt")}).ExitCode, 0);
  ASSERT_NE(StoredTare(*sensor_), before);

  const QJsonObject snapshot = History()[0].toObject();
  EXPECT_EQ(snapshot["action"], "tare write");
  const QString id = snapshot["id"].toString();
  // The tare table is compared by point count: 3 on the sensor now, 2 in the snapshot.
  EXPECT_EQ(JsonOut(Run({"diff", "--snapshot", id})),
            (QJsonArray{QJsonObject{{"field", "Tare"}, {"sensor", "точек: 3"}, {"other", "точек: 2"}}}));

  const std::uint64_t settingsWrites = SettingsWrites();
  const TRunResult restore = Run({"restore", id});
  ASSERT_EQ(restore.ExitCode, 0) << restore.Err.join('\n').toStdString();
  EXPECT_EQ(JsonOut(restore).toObject()["confirmed"], QJsonArray{"Tare"});
  EXPECT_EQ(StoredTare(*sensor_), before);
  // Only the table differed, so restore wrote the table alone and no settings.
  EXPECT_EQ(SettingsWrites(), settingsWrites) << "no setting differed, none was written";
}

TEST_F(PemuctlHistory, SnapshotThatCannotBeWritten_stopsTheWriteUnsent) {
  // A file where the data folder should be: no folder can be made there, not even by root.
  QFile blocker(File("data"));
  // A plain file named data means no snapshot folder can be made there, so the write must stop
  // before anything is sent.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const paramDUT before = sensor_->Values();
  const TRunResult write = Run({"write-settings", "AverageTime=33"});
  EXPECT_EQ(write.ExitCode, 1);
  EXPECT_TRUE(write.Err.contains("Снимок настроек не сохранён, команда не отправлена"))
      << write.Err.join('\n').toStdString();
  EXPECT_EQ(SettingsWrites(), 0u);
  EXPECT_EQ(sensor_->Values().AverageTime, before.AverageTime);
}

TEST_F(PemuctlHistory, DamagedSnapshot_isSkippedWithAWarningAndUndoUsesTheNextOne) {
  const paramDUT before = sensor_->Values();
  ASSERT_EQ(Run({"write-settings", "AverageTime=41"}).ExitCode, 0);
  // Newer than any real snapshot, so undo would take it first.
  QFile damaged(QDir(SensorFolder()).filePath("99991231-235959-999.json"));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // Truncated JSON, so the file cannot be parsed.
  damaged.write("{\"format\": 1, \"serial\":");
  damaged.close();

  const TRunResult history = Run({"history"});
  EXPECT_EQ(history.ExitCode, 0);
  // The damaged file is left out of the list, and a warning naming it goes to stderr.
  EXPECT_EQ(JsonOut(history).toArray().size(), 1);
  EXPECT_TRUE(history.Err.join('\n').contains("99991231-235959-999.json")) << history.Err.join('\n').toStdString();

  // undo skips the damaged file and restores the real snapshot instead.
  ASSERT_EQ(Run({"undo"}).ExitCode, 0);
  EXPECT_EQ(sensor_->Values().AverageTime, before.AverageTime);
}

TEST_F(PemuctlHistory, UnknownSnapshotOrNone_failsAndWritesNothing) {
  const TRunResult undo = Run({"undo"});
  EXPECT_EQ(undo.ExitCode, 1);
  EXPECT_EQ(JsonOut(undo), (QJsonObject{{"error", QString("Снимков датчика %1 нет").arg(HistorySerial)}}));
  // An id with no snapshot behind it fails and writes nothing.
  const TRunResult restore = Run({"restore", "20000101-000000-000"});
  EXPECT_EQ(restore.ExitCode, 1);
  EXPECT_TRUE(History().isEmpty());
  EXPECT_EQ(SettingsWrites(), 0u);
  // Exit code 2 marks a usage error: diff needs either option.
  EXPECT_EQ(Run({"diff"}).ExitCode, 2) << "diff needs --snapshot or --profile";
}

TEST_F(PemuctlHistory, DiffWithProfile_listsWhatTheProfileHoldsUnlikeTheSensorAndWritesNothing) {
  const paramDUT now = sensor_->Values();
  // Writes a profile file with the given Settings lines and returns its path.
  const auto writeProfile = [&](const QString& name, const QString& settings) {
    QFile file(File(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[Common]\nVersionFormat=1.0.0\n[Settings]\n" + settings).toUtf8());
    return File(name);
  };
  // In the profile the key is AveragingTime, while diff reports the field as AverageTime.
  const QString same = writeProfile("same.ini", QString("Address=%1\nAveragingTime=%2\nProtocol=%3\n")
                                                    .arg(HistoryAddress)
                                                    .arg(now.AverageTime)
                                                    .arg(now.Protocol));
  const TRunResult unchanged = Run({"diff", "--profile", same});
  EXPECT_EQ(unchanged.ExitCode, 0) << unchanged.Err.join('\n').toStdString();
  EXPECT_EQ(JsonOut(unchanged), QJsonArray{});

  // A text the page never checked (FullTank) cannot be compared and is left out.
  const QString other = writeProfile("other.ini", QString("Address=%1\nAveragingTime=%2\nProtocol=%3\nFullTank=abc\n")
                                                      .arg(HistoryAddress)
                                                      .arg(now.AverageTime + 5)
                                                      .arg(1 - now.Protocol));
  const TRunResult differs = Run({"diff", "--profile", other});
  EXPECT_EQ(differs.ExitCode, 0) << differs.Err.join('\n').toStdString();
  EXPECT_EQ(
      JsonOut(differs),
      (QJsonArray{QJsonObject{{"field", "AverageTime"}, {"sensor", now.AverageTime}, {"other", now.AverageTime + 5}},
                  QJsonObject{{"field", "Protocol"}, {"sensor", now.Protocol}, {"other", 1 - now.Protocol}}}));

  const TRunResult missing = Run({"diff", "--profile", File("none.ini")});
  EXPECT_EQ(missing.ExitCode, 1);
  // A missing profile ends in an error that starts with the fixed prefix, whatever reason follows.
  EXPECT_TRUE(JsonOut(missing).toObject()["error"].toString().startsWith("Профиль не прочитан: "))
      << missing.Out.join('\n').toStdString();
  EXPECT_EQ(SettingsWrites(), 0u);
  EXPECT_TRUE(History().isEmpty()) << "a diff changes nothing, so it keeps no snapshot";
}
