#pragma once
// The settings that differ between the sensor now and a snapshot or profile, by the field names write-settings
// takes.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

struct TSettingDifference {
  QString Field;
  QJsonValue Sensor;
  QJsonValue Other;
};

// One row per field that both hold with different values, in `other`'s field order (alphabetical). A field only
// one side holds cannot be compared or written back (another firmware) and is left out.
std::vector<TSettingDifference> DiffSettings(const QJsonObject& sensor, const QJsonObject& other);
