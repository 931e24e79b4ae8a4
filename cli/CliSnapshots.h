#pragma once
// pemuctl's snapshots: before a command changes a sensor it reads what the command will change and keeps it in
// the user's snapshot store, so that `pemuctl undo` can put it back.

#include "TSnapshotStore.h"
#include "paramDUT.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TCliRun;

// What a command changes, and so what is read before it.
enum class TSnapshotRead {
  Settings,         // a settings write: without the read nothing is sent
  SettingsAndTare,  // a tare write: the table too
  IfReadable,       // a password reset or an update: the settings when the sensor gives them, else what the
                    // connection check saw (the password is what is lost, and it is never kept)
};

// Reads the settings; false (reported) when the read did not end in "Настройки считаны".
bool ReadSensorSettings(TCliRun& run, paramDUT& read);
// Reads the tare table; false (reported) when the read did not end in "Тарировка считана".
bool ReadSensorTare(TCliRun& run, std::vector<TSnapshotTarePoint>& points);

// Reads what `action` will change on the connected sensor and saves it. Nothing (reported) when the read or the
// file failed: the command then sends nothing.
std::optional<TSnapshot> TakeSnapshot(TCliRun& run, const paramDUT& checked, const QString& action,
                                      TSnapshotRead read);
// After the command: the fields the sensor confirmed. A file that cannot be rewritten is reported; the write
// itself is done by then.
void RecordConfirmed(TCliRun& run, const TSnapshot& snapshot, const QStringList& fields);

// The fields of `given` that the last settings write's echo confirmed; after a failed write, those the sensor
// took all the same.
QStringList SettingsConfirmed(TCliRun& run, const QStringList& given);

// The usual shape: a snapshot, then `send` (posts the command and waits for its end, giving the exit status),
// then `fields` recorded as confirmed when it succeeded. With no snapshot nothing is sent and the run fails.
int SendAfterSnapshot(TCliRun& run, const paramDUT& checked, const QString& action, TSnapshotRead read,
                      const QStringList& fields, const std::function<int()>& send);
