/*
 * Read-only, non-selectable table of setting differences. Each row shows the field's display name,
 * the sensor's value and the other side's value, both formatted by SettingValueText.
 */
#include "TSettingsDiffTable.h"

#include "SettingsFields.h"

#include <QHeaderView>

namespace {
// Finds the display name by a linear scan over the known fields; a field not in the list shows its
// raw name.
QString DisplayName(const QString& field) {
  for (const TSettingsFieldName& name : SettingsFieldNames()) {
    if (name.Name == field) return name.DisplayName;
  }
  return field;
}
}  // namespace

TSettingsDiffTable::TSettingsDiffTable(const QString& otherCaption, QWidget* parent) : QTableWidget(0, 3, parent) {
  setHorizontalHeaderLabels({tr("Поле"), tr("Датчик"), otherCaption});
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
}

void TSettingsDiffTable::ShowDifferences(const std::vector<TSettingDifference>& differences) {
  // The row count follows the list, so an empty list empties the table.
  setRowCount(static_cast<int>(differences.size()));
  for (int line = 0; line < rowCount(); ++line) {
    const TSettingDifference& difference = differences[static_cast<std::size_t>(line)];
    setItem(line, 0, new QTableWidgetItem(DisplayName(difference.Field)));
    setItem(line, 1, new QTableWidgetItem(SettingValueText(difference.Sensor)));
    setItem(line, 2, new QTableWidgetItem(SettingValueText(difference.Other)));
  }
  resizeColumnsToContents();
}
