#pragma once
// The settings that differ between the sensor now and a snapshot or profile, by the field names write-settings
// takes.

#include "paramDUT.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <string>
#include <vector>

// The settings of a read that a write can put back: by the names write-settings takes, without the readings and
// without the password.
QJsonObject SnapshotSettings(const paramDUT& params);

struct TSettingDifference {
  QString Field;
  QJsonValue Sensor;
  QJsonValue Other;
};

// One row per field that both hold with different values, in `other`'s field order (alphabetical). A field only
// one side holds cannot be compared or written back (another firmware) and is left out.
std::vector<TSettingDifference> DiffSettings(const QJsonObject& sensor, const QJsonObject& other);

// A setting's value as write-settings takes it: a number or a text.
QString SettingValueText(const QJsonValue& value);

// FIELD=VALUE words for write-settings' parser that put `snapshot`'s differing settings back. A parameter that two
// fields share is written whole, its unchanged half from `sensor`.
std::vector<std::string> RestoreWords(const QJsonObject& sensor, const QJsonObject& snapshot);
