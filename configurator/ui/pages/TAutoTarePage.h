#pragma once
// The automatic-taring page: the run's settings, the pump and progress readings, and the grid of recorded points.

#include "AppSettings.h"
#include "AutoTareOperations.h"
#include "TPageHost.h"
#include "TareFile.h"

#include <QWidget>

#include <cstdint>
#include <optional>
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
  // The pump's picture and lbStatePump together.
  void ShowPump(bool running);
  void ShowAutoTareFlowRate(double litresPerMinute);
  void AutoTareCommandDone(int messageId, bool succeeded);

  // The page's part of a decoded reply. The grid's current-values row while a run goes on: the litres pumped,
  // the level and the output.
  void ShowCurrentLitres(double litres);
  void ShowCurrentLevel(std::uint16_t level);
  void ShowCurrentOutput(const QString& text);
  // A sensor whose firmware can tare: start and pause usable.
  void EnableTaring();
  // The buttons' captions for the run's state.
  void ShowTaringState(bool running, bool paused);
  // The run's settings kept in the sensor.
  void ShowSensorSettings(const TAutoTareSettings& settings);
  // No sensor answers: pump off, start and pause unusable.
  void ShowDisconnected();

  // The page's part of the settings file: the tank, the number of points and the barrel.
  void LoadSettings(const TAppSettings& settings);
  void SaveSettings(TAppSettingsOnClose& settings) const;

  // The volume, raw and frequency texts of the point rows, in grid order.
  std::vector<TTareFileRow> PointRows() const;
  // Writes the point rows into `tareFolder` under the tare-file name of the connected sensor; the file's path, or
  // nothing when no sensor is shown or the file could not be written.
  std::optional<QString> SavePointsToFile(const QString& tareFolder);

 public slots:
  // Starts a taring after the checks and the password gate, or stops a running one.
  void btTareClick();
  void btTarePauseClick();
  void btSaveTareClick();
  void btMoveTableToTareTableClick();

 signals:
  // "< Перенести в тарировку": the points for the tare page.
  void MoveToTare(const std::vector<TTareFileRow>& rows);

 public:
  // No run: pump off, idle captions, the grid with its caption rows and no point.
  void ShowInitialLook();

 private:
  void BuildSettingsGroups();
  void BuildRunReadings();
  void LayOutPage();
  // The first failed check shown at its box, or the settings the taring is started with.
  std::optional<TAutoTareSettings> CheckedSettings();
  // Usable again once the thread has answered a posted command.
  void SetCommandButtonsEnabled(bool enabled);

  TPageHost* host_ = nullptr;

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
};
