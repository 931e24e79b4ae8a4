#pragma once
// The settings that differ between the sensor and a snapshot or profile: one row per field, by its display name,
// with the sensor's value and the other side's.

#include "SettingsDiff.h"

#include <QTableWidget>

#include <vector>

class TSettingsDiffTable : public QTableWidget {
  Q_OBJECT

 public:
  // `otherCaption` heads the third column ("Снимок", "Профиль").
  TSettingsDiffTable(const QString& otherCaption, QWidget* parent = nullptr);

  void ShowDifferences(const std::vector<TSettingDifference>& differences);
};
