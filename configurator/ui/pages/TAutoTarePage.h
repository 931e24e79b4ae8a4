#pragma once
// The automatic-taring page: the run's settings, the pump and progress readings, and the grid of recorded points.

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TAutoTarePage : public QWidget {
  Q_OBJECT

 public:
  explicit TAutoTarePage(QWidget* parent = nullptr);

  static QString Caption();

  // No run: pump off, idle captions, the grid with its caption rows and no point.
  void ShowInitialLook();

  QGroupBox* GroupBox3;
  QLabel* Label26;
  QLineEdit* edVolumeTank;
  QLabel* Label27;
  QLineEdit* edColPoint;
  QGroupBox* GroupBox2;
  QLabel* Label25;
  QLineEdit* edVolumeBarrel;

  QLabel* imPumpOn;
  QLabel* imPumpOff;
  QLabel* lbStatePump;
  QLabel* Label30;
  QLabel* lbTargetLitr;
  QLabel* Label31;
  QLabel* lbPerfomance;

  QTableWidget* sgAutoTareTable;
  QPushButton* btTare;
  QPushButton* btTarePause;
  QPushButton* btSaveTare;
  QPushButton* btMoveTableToTareTable;

 private:
  void BuildSettingsGroups();
  void BuildRunReadings();
  void LayOutPage();
};
