#pragma once
// The automatic-taring page: the run's settings, the pump and progress readings, and the grid of recorded points.

#include "TPageHost.h"
#include "TareFile.h"

#include <QWidget>
#include <vector>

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

  // The main window, set once after construction.
  void SetHost(TPageHost& host) { host_ = &host; }

  // Callbacks of the contact thread, routed here by the window.
  void ClearAutoTarePoints();
  void AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency);
  void ShowAutoTareTarget(double litres);
  void ShowAutoTareFlowRate(double litresPerMinute);
  void AutoTareCommandDone(int messageId, bool succeeded);

 signals:
  // "< Перенести в тарировку": the points for the tare page.
  void MoveToTare(const std::vector<TTareFileRow>& rows);

 public:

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
 private:
  TPageHost* host_ = nullptr;
};
