/*
 * Implements history, diff, restore and undo over the snapshots kept per sensor. Snapshots come
 * from the TSnapshotStore at its default root, keyed by the serial number from the connection
 * check. diff compares freshly read settings, and the tare table when the snapshot holds one, with
 * a snapshot or a profile. restore and undo first take a snapshot of their own, then write the
 * differing tare table and then the differing settings, and record which fields were confirmed.
 * Writes are posted to the sensor thread and judged by the status text in its events.
 */
#include "CliHistoryCommands.h"

#include "CliSettingsCommands.h"
#include "CliSnapshots.h"
#include "CliText.h"
#include "SensorProfileFields.h"
#include "SettingsDiff.h"
#include "SettingsWrite.h"
#include "TCliRun.h"
#include "TTareTable.h"
#include "TareCodec.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <memory>

// One settings write, or one tare write (9000 ms an exchange), with slack for a loaded machine.
static constexpr int RestoreEventBoundMs = 30000;
// The tare table's row in diff and in the confirmed fields.
static const QString TareField = QStringLiteral("Tare");

// ISO 8601 text, the same in the JSON rows and the text lines.
static QString TimeText(const TSnapshot& snapshot) { return snapshot.TakenUtc.toString(Qt::ISODate); }

// The snapshots of the connected sensor, newest first; damaged files are reported and left out.
static std::vector<TSnapshot> ListSnapshots(TCliRun& run, std::uint32_t serialNumber) {
  QStringList warnings;
  std::vector<TSnapshot> snapshots = TSnapshotStore(TSnapshotStore::DefaultRoot()).List(serialNumber, warnings);
  // Warnings about damaged files go to the event report, not into the result, so the JSON output
  // holds only the rows.
  for (const QString& warning : warnings) run.Events().Report(warning);
  return snapshots;
}

// On failure the store fills `error`, which is reported here, so callers can fail without a
// message of their own.
static std::optional<TSnapshot> FindSnapshot(TCliRun& run, std::uint32_t serialNumber, const QString& id) {
  QString error;
  std::optional<TSnapshot> snapshot = TSnapshotStore(TSnapshotStore::DefaultRoot()).Find(serialNumber, id, error);
  if (!snapshot) run.Events().Report(error);
  return snapshot;
}

// Prints one row per snapshot: id, time, action and confirmed fields, tab-separated in the text
// form.
int RunHistory(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  QJsonArray rows;
  QStringList lines;
  for (const TSnapshot& snapshot : ListSnapshots(run, checked.SerialNumber)) {
    // A snapshot without a confirmed list shows an empty one.
    const QStringList confirmed = snapshot.Confirmed.value_or(QStringList{});
    rows.append(QJsonObject{{"id", snapshot.Id},
                            {"time", TimeText(snapshot)},
                            {"action", snapshot.Action},
                            {"confirmed", QJsonArray::fromStringList(confirmed)}});
    lines.append(QStringList{snapshot.Id, TimeText(snapshot), snapshot.Action, confirmed.join(',')}.join('\t'));
  }
  // The "no snapshots" line appears only in the text form; the JSON stays an empty array.
  if (lines.isEmpty()) lines.append(CliText("Снимков датчика %1 нет").arg(checked.SerialNumber));
  run.PrintResult(rows, lines.join('\n'));
  return ExitOk;
}

// A differing row of a diff, as JSON and as a line.
struct TDiffOutput {
  // The JSON form keeps each row as an object with field, sensor and other.
  QJsonArray Rows;
  // The text form keeps each row as one tab-separated line.
  QStringList Lines;
  // SettingValueText renders both JSON values for the text line, so the two output forms always
  // stay row for row in step.
  void Add(const QString& field, const QJsonValue& sensor, const QJsonValue& other) {
    Rows.append(QJsonObject{{"field", field}, {"sensor", sensor}, {"other", other}});
    Lines.append(QStringList{field, SettingValueText(sensor), SettingValueText(other)}.join('\t'));
  }
};

// The profile is read before the sensor is connected, so an unreadable file fails without touching
// the line. Only settings are compared; a profile carries no tare table.
static int RunProfileDiff(TCliRun& run) {
  QJsonObject profile;
  QString error;
  // Options().Profile is dereferenced unchecked; RunDiff calls this only when it is set.
  if (!ReadProfileSettings(QString::fromStdString(*run.Options().Profile), profile, &error))
    return run.Fail(CliText("Профиль не прочитан: %1").arg(error));
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  paramDUT read;
  if (!ReadSensorSettings(run, read)) return run.Fail(CliText("Настройки не считаны"));
  TDiffOutput output;
  for (const TSettingDifference& row : DiffSettings(SnapshotSettings(read), profile))
    output.Add(row.Field, row.Sensor, row.Other);
  if (output.Lines.isEmpty()) output.Lines.append(CliText("Различий нет"));
  run.PrintResult(output.Rows, output.Lines.join('\n'));
  return ExitOk;
}

// Without --profile, Options().Snapshot is dereferenced; CliOptionSnapshot requires one of the
// two.
int RunDiff(TCliRun& run) {
  if (run.Options().Profile) return RunProfileDiff(run);
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  const std::optional<TSnapshot> snapshot =
      FindSnapshot(run, checked.SerialNumber, QString::fromStdString(*run.Options().Snapshot));
  if (!snapshot) return run.Fail();
  paramDUT read;
  if (!ReadSensorSettings(run, read)) return run.Fail(CliText("Настройки не считаны"));
  TDiffOutput output;
  for (const TSettingDifference& row : DiffSettings(SnapshotSettings(read), snapshot->Settings))
    output.Add(row.Field, row.Sensor, row.Other);
  // The tare table is compared only when the snapshot holds one, by whole-vector equality. The row
  // shows only the point counts, so two tables of equal length that differ show the same count on
  // both sides.
  if (snapshot->Tare) {
    std::vector<TSnapshotTarePoint> points;
    if (!ReadSensorTare(run, points)) return run.Fail();
    if (points != *snapshot->Tare)
      output.Add(TareField, CliText("точек: %1").arg(points.size()),
                 CliText("точек: %1").arg(snapshot->Tare->size()));
  }
  if (output.Lines.isEmpty()) output.Lines.append(CliText("Различий нет"));
  run.PrintResult(output.Rows, output.Lines.join('\n'));
  return ExitOk;
}

// Each volume is converted to its wire value. A value that does not convert names its 1-based row,
// so the first point gives "строке 1". After posting the table, the last Status text is kept until
// TareWriteEnded arrives. On a timeout the result is false and status keeps its earlier text.
static bool WriteTare(TCliRun& run, const std::vector<TSnapshotTarePoint>& points, QString& status) {
  auto table = std::make_unique<TTareTable>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::optional<std::int32_t> hundredths = TareVolumeToWire(static_cast<float>(points[i].VolumeLitres));
    if (!hundredths) {
      status = CliText("Некорректное значение единиц измерений в строке %1").arg(i + 1);
      run.Events().Report(status);
      return false;
    }
    table->SetPoint(i, *hundredths, points[i].Raw);
  }
  run.Dut().Post(WM_DUT_WRITE_TARE, std::move(table));
  for (;;) {
    std::optional<TCliEvent> event = run.NextEvent(RestoreEventBoundMs);
    if (!event) return false;
    if (event->Kind == TCliEventKind::Status) status = event->Text;
    if (event->Kind == TCliEventKind::TareWriteEnded) break;
  }
  // Success means the thread's last status was exactly its own "table written" text.
  return status == ThreadText("Таблица тарировки записана");
}

// The words are parsed into a write record. The first Status event after posting decides the
// result.
static bool WriteSettings(TCliRun& run, const std::vector<std::string>& words, QString& status) {
  auto record = std::make_unique<ParamDUTWrite>();
  bool addressGiven = false;
  if (!ParseWriteFields(words, *record, addressGiven, status)) {
    run.Events().Report(status);
    return false;
  }
  // Without an Address field the current address is written back, so the address stays the same.
  if (!addressGiven) record->Address = run.Dut().CurrentAddress();
  run.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
  for (;;) {
    std::optional<TCliEvent> event = run.NextEvent(RestoreEventBoundMs);
    if (!event) return false;
    if (event->Kind != TCliEventKind::Status) continue;
    status = event->Text;
    return status == ThreadText("Настройки записаны");
  }
}

// Each word up to '=' gives a field name, so "Protocol=1" gives "Protocol". A word without '=' is
// kept whole, because find returns npos and substr then takes the rest.
static QStringList WordFields(const std::vector<std::string>& words) {
  QStringList fields;
  for (const std::string& word : words) fields.append(QString::fromStdString(word.substr(0, word.find('='))));
  return fields;
}

// Writes back what differs from `target`, after a snapshot of its own.
static int Restore(TCliRun& run, const paramDUT& checked, const TSnapshot& target) {
  // The tare table is read only when the target holds one, and only then is own->Tare compared
  // below.
  const std::optional<TSnapshot> own =
      TakeSnapshot(run, checked, QStringLiteral("restore"),
                   target.Tare ? TSnapshotRead::SettingsAndTare : TSnapshotRead::Settings);
  if (!own) return run.Fail();
  // RestoreWords turns the settings that differ between the sensor's own snapshot and the target
  // into FIELD=VALUE words.
  const std::vector<std::string> words = RestoreWords(own->Settings, target.Settings);
  const bool tareDiffers = target.Tare && *target.Tare != *own->Tare;

  QStringList confirmed;
  // This status is what is printed when nothing differs and nothing is written.
  QString status = CliText("Различий нет");
  bool written = true;
  // The table first: a restored address or speed would take the sensor off this line.
  if (tareDiffers) {
    written = WriteTare(run, *target.Tare, status);
    if (written) confirmed.append(TareField);
  }
  // Settings are written only after a tare write that succeeded, or when no tare write was needed.
  if (written && !words.empty()) {
    written = WriteSettings(run, words, status);
    // The confirmed fields are added even when the write reported failure.
    confirmed.append(SettingsConfirmed(run, WordFields(words)));
  }
  // Confirmed fields are recorded on the own snapshot before any failure return, so a partial
  // restore is still noted.
  RecordConfirmed(run, *own, confirmed);
  if (!written) return run.Fail();
  // The text form lists the confirmed fields when there are any, else the last status.
  const QString text = confirmed.isEmpty() ? status : CliText("Подтверждено: %1").arg(confirmed.join(", "));
  run.PrintResult(QJsonObject{{"result", status}, {"confirmed", QJsonArray::fromStringList(confirmed)}}, text);
  return ExitOk;
}

// Exactly one argument, the snapshot id, is accepted; anything else is a usage error.
int RunRestore(TCliRun& run) {
  const std::vector<std::string>& words = run.Options().Arguments;
  if (words.size() != 1) return run.UsageError(CliText("Использование: restore ID --port PATH --address N"));
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  const std::optional<TSnapshot> target = FindSnapshot(run, checked.SerialNumber, QString::fromStdString(words[0]));
  if (!target) return run.Fail();
  return Restore(run, checked, *target);
}

int RunUndo(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  const std::vector<TSnapshot> snapshots = ListSnapshots(run, checked.SerialNumber);
  if (snapshots.empty()) return run.Fail(CliText("Снимков датчика %1 нет").arg(checked.SerialNumber));
  // front() is the newest snapshot, because ListSnapshots returns them newest first.
  return Restore(run, checked, snapshots.front());
}
