#include "SettingsDiff.h"

std::vector<TSettingDifference> DiffSettings(const QJsonObject& sensor, const QJsonObject& other) {
  std::vector<TSettingDifference> rows;
  for (auto field = other.begin(); field != other.end(); ++field) {
    const auto current = sensor.constFind(field.key());
    if (current == sensor.constEnd() || *current == field.value()) continue;
    rows.push_back({field.key(), *current, field.value()});
  }
  return rows;
}
