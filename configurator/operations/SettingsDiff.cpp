/*
 * Turns a decoded sensor record into a JSON object of writable settings, compares two such objects
 * field by field, and turns the differences back into FIELD=VALUE words. SnapshotSettings gives
 * the objects that are compared. DiffSettings gives the rows that RestoreWords walks, and
 * SettingValueText renders each value in the form the word parser reads.
 */
#include "SettingsDiff.h"

#include "ParamTable.h"
#include "SettingsFields.h"

#include <QStringList>

QJsonObject SnapshotSettings(const paramDUT& params) {
  QJsonObject settings;
  for (const TParamField& field : PresentParamFields(params)) {
    const TNamedField* named = FindNamedField(field.Name.toStdString());
    // Only fields with a write kind are kept, so a snapshot holds nothing that a restore could not
    // send back.
    if (named && named->Write.Kind != TFieldWriteKind::None) settings.insert(field.Name, field.Value);
  }
  return settings;
}

std::vector<TSettingDifference> DiffSettings(const QJsonObject& sensor, const QJsonObject& other) {
  std::vector<TSettingDifference> rows;
  for (auto field = other.begin(); field != other.end(); ++field) {
    const auto current = sensor.constFind(field.key());
    if (current == sensor.constEnd() || *current == field.value()) continue;
    rows.push_back({field.key(), *current, field.value()});
  }
  return rows;
}

QString SettingValueText(const QJsonValue& value) {
  return value.isString() ? value.toString() : QString::number(value.toInteger());
}

std::vector<std::string> RestoreWords(const QJsonObject& sensor, const QJsonObject& snapshot) {
  std::vector<std::string> words;
  QStringList given;
  for (const TSettingDifference& row : DiffSettings(sensor, snapshot)) {
    const TNamedField* differing = FindNamedField(row.Field.toStdString());
    if (!differing) continue;
    for (const TNamedField& field : NamedFields()) {
      const QString name = QString::fromUtf8(field.Name);
      // Every writable field with the differing field's Id is emitted. `given` stops a field from
      // being emitted twice when two fields of one parameter both differ.
      if (field.Id != differing->Id || field.Write.Kind == TFieldWriteKind::None || given.contains(name)) continue;
      given.append(name);
      // A field that the snapshot lacks takes the sensor's current value, so a parameter made of
      // two fields is always written whole.
      const QJsonValue value = snapshot.contains(name) ? snapshot.value(name) : sensor.value(name);
      words.push_back((name + '=' + SettingValueText(value)).toStdString());
    }
  }
  return words;
}
