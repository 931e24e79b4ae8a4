#pragma once
// The service page: four panels (firmware update, password reset, inclinometer calibration, monitor link),
// one shown at a time, chosen by the button row ButtonGroup1.

#include "AppSettings.h"
#include "TFirmwareBlock.h"
#include "TFirmwareVersion.h"
#include "TPageHost.h"
#include "paramDUT.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TInclinometerTarget;

class TServicePage : public QWidget {
  Q_OBJECT

 public:
  enum ServicePanel { FirmwarePanel = 0, PasswordResetPanel = 1, InclinometerPanel = 2, MonitorLinkPanel = 3 };

  explicit TServicePage(QWidget* parent = nullptr);

  static QString Caption();

  // The main window, set once after construction.
  void SetHost(TPageHost& host) { host_ = &host; }

  // Callbacks of the contact thread, routed here by the window.
  void ShowHash(const QString& hash);
  // The image named in edFileFW for an update about to start; false (nothing sent) when it cannot be used.
  // Accepting it marks the update as running until FirmwareUpdateEnded.
  bool LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version);
  void SetFirmwareProgressMax(int maximum);
  void SetFirmwareProgress(int position);
  void FirmwareUpdateEnded();
  // A sensor found in its boot loader: the firmware file last used for it, when it is unchanged, goes into the
  // box with the firmware panel in front, so one click on "Обновить" brings it back. Once per serial number.
  void OfferRememberedFirmware(std::uint32_t serial);
  // The outcome of an inclinometer zero write: a zeroing the sensor did not apply starts the procedure over,
  // since captures taken over an old zero would give a wrong one.
  void CalibrationWriteEnded(bool applied);

  // What the open dialog does once a file is chosen: the file goes into edFileFW and, when it is a firmware
  // image, its version and date show and it heads the recent-file list.
  void ChooseFirmwareFile(const QString& path);
  // The page's part of the settings file: the firmware file and its history. A file already in the box (named on
  // the command line) wins over the one kept from the last run.
  void LoadSettings(const TAppSettings& settings);
  void SaveSettings(TAppSettingsOnClose& settings) const;

  void ShowInitialLook();
  // Back to the calibration's first step: the start caption, its hint and the target without a marker.
  void ShowCalibrationStart();

  // The page's part of a decoded reply; each shows only the parameters `params` holds.
  // Calibrating needs an inclinometer.
  void ApplyCapabilities(std::uint32_t capabilities);
  // Roll and pitch on their labels and the target.
  void ShowAngles(const paramDUT& params);
  // The monitor link's PIN and flags.
  void ShowMonitorLink(const paramDUT& params);
  // The Bluetooth step of the firmware gating: the monitor link's controls.
  void ApplyBluetoothGating(bool monitorLink);
  // No sensor answers: the calibration and monitor link controls usable, the calibration at its start.
  void ShowDisconnected();

  // The image named on the command line, in the box before the settings are read.
  void TakeFirmwareFileArgument(const QString& path);
  // The monitor link panel, which the firmware gating walks on its own since it is no group box.
  QWidget* FirmwareGatedPanel() const;

 public slots:
  // Shows panel index (a ServicePanel) and hides the other three.
  void ShowServicePanel(int index);
  // The PIN box follows the check box that asks for a PIN.
  void cbPinAdvertaisingClick();
  void btFWOpenClick();
  void btStartUpdateFWClick();
  void btGetHashClick();
  void btResetPassClick();
  void btCalibrClick();
  void btSetPinAdvertaisingClick();

 private:
  void BuildButtonGroup();
  void BuildFirmwarePanel();
  void BuildPasswordResetPanel();
  void BuildInclinometerPanel();
  void BuildMonitorLinkPanel();
  // What the monitor link's gating enables and disables together.
  std::array<QWidget*, 6> MonitorLinkControls() const;

  // At start: the recent files as the list, `file` as the box's text (the list never replaces it), and the
  // file's version and date on the labels when it is an image.
  void ShowStartFiles(const QStringList& history, const QString& file);
  // Loads the file in edFileFW: its version and date on the labels on success, the error box for an oversized
  // payload; on any failure the labels keep their texts.
  bool LoadNamedImage(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version);
  void ShowFirmwareError(const QString& text);
  // The page's own sensor actions while an update runs (the window sees to the rest).
  void EnableSensorActions(bool enabled);
  // Step 0 with its caption and hint.
  void RestartCalibration();
  void RefuseCalibration(const QString& text);

  enum CalibrationStep { CalibrationIdle = 0, CalibrationTurned = 1, CalibrationBack = 2 };

  QButtonGroup* panelChoice;
  TPageHost* host_ = nullptr;
  TFirmwareVersion panelVersion_;
  bool updateRunning_ = false;
  std::optional<std::uint32_t> offeredSerial_;  // the boot-loader sensor whose file was last offered
  CalibrationStep calibrationStep_ = CalibrationIdle;
  TInclinometerReadings firstCapture_;
  // One entry per zero write on its way, in posting order: true for a run's zeroing, whose outcome decides
  // whether the run goes on.
  std::deque<bool> calibrationWrites_;

  QWidget* ButtonGroup1;

  QFrame* panelFWUpdate;
  QComboBox* edFileFW;
  QPushButton* btFWOpen;
  QLabel* lbVerFW;
  QLabel* lbDateCreateFW;
  QPushButton* btStartUpdateFW;
  QProgressBar* ProgressBar1;

  QFrame* panelResetPassword;
  QLineEdit* edDutHash;
  QPushButton* btGetHash;
  QLineEdit* edResetHash;
  QPushButton* btResetPass;

  QFrame* panelIncCalibrate;
  TInclinometerTarget* imAngle;
  QLabel* lbRoll;
  QLabel* lbTangage;
  QLabel* lbHint;
  QPushButton* btCalibr;

  QFrame* panelBTSettings;
  QGroupBox* gbSecurityMonitor;
  QCheckBox* cbPinAdvertaising;
  QLabel* Label32;
  QLineEdit* edPinAdvertaising;
  QCheckBox* cbOldFormatEnable;
  QPushButton* btSetPinAdvertaising;
};
