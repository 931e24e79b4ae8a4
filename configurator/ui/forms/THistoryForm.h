#pragma once
// "История": the connected sensor's snapshots, newest first; choosing one shows what differs from the sensor's
// last read settings, and "Восстановить" hands that snapshot to the main window to write back.

#include "TSnapshotStore.h"

#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TSettingsDiffTable;

class THistoryForm : public QWidget {
  Q_OBJECT

 public:
  // `restore` writes the chosen snapshot back; it reports through the main window's status line.
  THistoryForm(std::function<void(const TSnapshot&)> restore, QWidget* parent = nullptr);

  // Lists the snapshots of `serialNumber` from `store`, compared with `sensorSettings`.
  void ShowSensor(const TSnapshotStore& store, std::uint32_t serialNumber, const QJsonObject& sensorSettings);

 private:
  void ShowDifferences();
  void btRestoreClick();

  QTableWidget* sgSnapshots;
  TSettingsDiffTable* sgDifferences;
  QLabel* lbWarnings;
  QPushButton* btRestore;

  std::function<void(const TSnapshot&)> restore_;
  std::vector<TSnapshot> snapshots_;
  QJsonObject sensorSettings_;
};
