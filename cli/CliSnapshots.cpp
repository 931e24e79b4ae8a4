/*
 * Saves what a changing command is about to overwrite, and afterwards notes which fields the
 * sensor took. TakeSnapshot reads the sensor's settings and, when asked, its tare table, then
 * saves them through TSnapshotStore at DefaultRoot. RecordConfirmed later marks the confirmed
 * fields on that same snapshot. Every read posts one message and drains run's events until a
 * deciding event arrives or a fixed deadline passes.
 */
#include "CliSnapshots.h"

#include "CliText.h"
#include "SettingsDiff.h"
#include "SettingsFields.h"
#include "TCliRun.h"
#include "TareOperations.h"

#include <algorithm>
#include <chrono>

// A connection check and a read of 1000 ms each, with slack for a loaded machine.
static constexpr int SettingsReadBoundMs = 10000;
// A connection check and up to four pages (100 points, 30 a page) of 1000 ms each, with slack.
static constexpr int TareReadBoundMs = 20000;

// The next event before `deadline`: the polls' readings keep coming, and a read the sensor leaves unanswered
// reports nothing at all.
static std::optional<TCliEvent> NextEventBefore(TCliRun& run, std::chrono::steady_clock::time_point deadline) {
  using std::chrono::milliseconds;
  // A deadline already passed gives a negative span, clamped to 0.
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
  return run.NextEvent(static_cast<int>(std::max<long long>(left.count(), 0)));
}

// Returns true only when the closing status is the settings-read text. The last Params event
// before it is left in `read`.
bool ReadSensorSettings(TCliRun& run, paramDUT& read) {
  run.Dut().Post(WM_DUT_READ_SETTINGS);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SettingsReadBoundMs);
  for (;;) {
    std::optional<TCliEvent> event = NextEventBefore(run, deadline);
    if (!event) return false;
    if (event->Kind == TCliEventKind::Params) read = event->Params;
    if (event->Kind == TCliEventKind::Status) return event->Text == ThreadText("Настройки считаны");
  }
}

// TTareReadOutcome gathers the statuses. A sensor with no table counts as read, with an empty
// list.
bool ReadSensorTare(TCliRun& run, std::vector<TSnapshotTarePoint>& points) {
  run.Dut().Post(WM_DUT_READ_TARE);
  TTareReadOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TareReadBoundMs);
  for (;;) {
    std::optional<TCliEvent> event = NextEventBefore(run, deadline);
    if (!event) return false;
    if (event->Kind == TCliEventKind::Status) outcome.NoteStatus(event->Text);
    // This is checked after every event, not only after statuses, and ends the wait at once.
    if (outcome.SensorHasNoTable()) {
      points.clear();
      return true;
    }
    if (event->Kind == TCliEventKind::TareReadEnded) break;
  }
  // Reaching TareReadEnded is not enough: the outcome must also say the table was read.
  if (!outcome.TableRead()) return false;
  points.clear();
  for (const auto& [litres, raw] : run.Events().TakeTarePoints()) points.push_back({litres, raw});
  return true;
}

std::optional<TSnapshot> TakeSnapshot(TCliRun& run, const paramDUT& checked, const QString& action,
                                      TSnapshotRead read) {
  const QString notTaken = CliText("Снимок настроек не сохранён, команда не отправлена");
  TSnapshot snapshot;
  snapshot.SerialNumber = checked.SerialNumber;
  snapshot.Firmware = QString::fromStdString(checked.FirmwareText);
  snapshot.Action = action;
  paramDUT settings;
  // Without an accepted password the sensor leaves a settings read unanswered: no use waiting for it.
  const bool readable = read != TSnapshotRead::IfReadable || run.Dut().PasswordAccepted();
  if (readable && ReadSensorSettings(run, settings)) {
    snapshot.Settings = SnapshotSettings(settings);
  } else if (read == TSnapshotRead::IfReadable) {
    // An IfReadable snapshot falls back to the connection check's parameters when the read was
    // skipped or failed.
    snapshot.Settings = SnapshotSettings(checked);
  } else {
    run.Events().Report(CliText("Настройки не считаны"));
    run.Events().Report(notTaken);
    return std::nullopt;
  }
  if (read == TSnapshotRead::SettingsAndTare) {
    std::vector<TSnapshotTarePoint> points;
    if (!ReadSensorTare(run, points)) {
      run.Events().Report(CliText("Таблица тарировки не считана"));
      run.Events().Report(notTaken);
      return std::nullopt;
    }
    snapshot.Tare = std::move(points);
  }
  QString error;
  // The snapshot is saved before the command is sent. A save failure reports both texts and
  // returns nothing, so the caller sends nothing.
  if (!TSnapshotStore(TSnapshotStore::DefaultRoot()).Save(snapshot, error)) {
    run.Events().Report(error);
    run.Events().Report(notTaken);
    return std::nullopt;
  }
  return snapshot;
}

void RecordConfirmed(TCliRun& run, const TSnapshot& snapshot, const QStringList& fields) {
  QString error;
  if (!TSnapshotStore(TSnapshotStore::DefaultRoot()).RecordConfirmed(snapshot, fields, error))
    run.Events().Report(error);
}

QStringList SettingsConfirmed(TCliRun& run, const QStringList& given) {
  // Keeps the given fields in their order, dropping any the sensor did not confirm: given
  // {Address, BaudRate} with only BaudRate confirmed yields {BaudRate}.
  const QStringList confirmed = WritableFieldNames(run.Events().SettingsWriteConfirmed());
  QStringList fields;
  for (const QString& field : given)
    if (confirmed.contains(field)) fields.append(field);
  return fields;
}

int SendAfterSnapshot(TCliRun& run, const paramDUT& checked, const QString& action, TSnapshotRead read,
                      const QStringList& fields, const std::function<int()>& send) {
  const std::optional<TSnapshot> snapshot = TakeSnapshot(run, checked, action, read);
  if (!snapshot) return run.Fail();
  const int exitCode = send();
  // A failed command still records the snapshot as confirmed, but with an empty field list.
  RecordConfirmed(run, *snapshot, exitCode == ExitOk ? fields : QStringList{});
  return exitCode;
}
