#pragma once
// The configuration page: the sensor's settings, the live readings group and the calibration group.

#include "TPageHost.h"
#include "TSettingsValidation.h"
#include "paramDUT.h"

#include <QWidget>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

class TRidaPage : public QWidget {
  Q_OBJECT

 public:
  explicit TRidaPage(QWidget* parent = nullptr);

  static QString Caption();

  // The main window, set once after construction.
  void SetHost(TPageHost& host) { host_ = &host; }

  // Callbacks of the contact thread, routed here by the window.
  // A settings write was not confirmed; shown after the callback has returned, so the thread never waits for it.
  void ShowSettingsWriteError(const QString& text, bool noReply);

  // The look before any sensor has reported.
  void ShowInitialLook();

  // A reply of the connected sensor is shown between these two calls: what it puts into the settings controls
  // counts as the sensor's, and a write may send it. Anything else that changes a control (the user, a profile,
  // a remote read) counts as chosen; a write sends nothing that is neither.
  void BeginSensorReply();
  void EndSensorReply(const paramDUT& params);

  // The page's part of a decoded reply; each shows only the parameters `params` holds. The live display calls
  // them in its order, which the firmware gating between them depends on.
  // A poll's settings: address, protocol (one the list does not hold selects nothing), level range, line speed,
  // Bluetooth password and identifier.
  void ShowPolledSettings(const paramDUT& params);
  // A remote read's protocol: one the list does not hold leaves the choice as it was.
  void ShowReadProtocol(const paramDUT& params);
  void ShowCalibration(const paramDUT& params);
  // What the sensor's hardware has: Bluetooth, the kind of output, the probe length.
  void ApplyCapabilities(std::uint32_t capabilities);
  // The Bluetooth switch, on hardware that has one, and the temperature.
  void ShowSensorState(const paramDUT& params);
  void ShowRawReading(std::uint32_t primaryData);
  void ShowLevel(std::uint16_t level);
  // A remote read's level: the bar as a share of the full scale, and the level itself.
  void ShowReadLevel(std::uint16_t level);
  // The bar and its percentage from the level against the calibration points.
  void ShowTankLevel(int percent);
  // `sensorVerdict`: from the status bits, whose "not stable" is red; the history rule keeps the colour.
  void ShowStability(bool stable, bool sensorVerdict);
  // The status word's boot flag and CPU load; an error turns the bar's chunk red.
  void ShowStatusWord(bool bootLoader, unsigned cpuLoadPercent, bool error);
  void ShowOutputSettings(const paramDUT& params);
  void ShowOutputValue(const QString& text);
  void ShowAutoIssue(const paramDUT& params);
  // The Bluetooth step of the firmware gating.
  void ApplyBluetoothGating(bool bluetooth, bool btIdent);
  // No sensor answers: the readings reset and every Bluetooth control usable.
  void ShowDisconnected();

  // The settings controls that the sensor profile and the remote configuration's catalogue work on, and the
  // read button the catalogue also offers.
  struct TSettingsControls {
    QLineEdit* edIDSmart;
    QLineEdit* edFullTank;
    QLineEdit* edEmptyTank;
    QLineEdit* edTimeAveraging;
    QLineEdit* edNetAddr;
    QComboBox* cbBaudRateRS;
    QComboBox* cbAutoIssue;
    QLineEdit* edIntervalAutoIssue;
    QComboBox* cbProtocolVersion;
    QComboBox* cbFormatOut;
    QGroupBox* gbFreq;
    QComboBox* cbTypeSignal;
    QLineEdit* edFreqOutFull;
    QLineEdit* edFreqOutEmpty;
    QGroupBox* gbAnalogOut;
    QLineEdit* edFullTankAnalog;
    QLineEdit* edEmptyTankAnalog;
    QLineEdit* edPassBT;
    QCheckBox* cbActivateBT;
    QPushButton* btReadSettings;
  };
  TSettingsControls SettingsControls() const;

 public slots:
  // Only the frequency signal type uses the two output frequencies.
  void cbTypeSignalSelect();
  // The interval means nothing while automatic output is off.
  void cbAutoIssueSelect();
  // Checks every field in order; the first bad one gets a balloon and nothing is sent. Otherwise, past the
  // password gate, the contact thread gets the write.
  void btWriteSettingsClick();
  // A new random password in the box; it reaches the sensor with the next write.
  void btGenPassClick();
  // The current raw reading becomes the full or empty tank point; sent with the next write.
  void btFullTankSaveClick();
  void btEmptyTankSaveClick();

 signals:
  void ReadSettingsClicked();
  void RemoteConfigurationClicked();
  // "История...": the sensor's snapshots, shown by the main window.
  void HistoryClicked();

 protected:
  // Arrow stepping in the calibration and frequency boxes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InstallInputFilters();
  bool StepKey(QLineEdit* edit, const QKeyEvent& key);
  TSettingsTexts PageTexts() const;
  QWidget* FieldControl(TSettingsField field) const;
  // Marks the parameters of each settings control as chosen whenever the program is not showing a sensor's
  // reply or the idle look in it.
  void WatchSettingsChanges();
  // The parameter bits a control's value is written as; 0 for any other widget.
  std::uint64_t ControlParams(const QWidget* control) const;
  // Some of `params` are neither the sensor's nor chosen: nothing a write may send.
  bool Unknown(std::uint64_t params) const { return (params & ~(sensorParams_ | chosenParams_)) != 0; }

  void BuildReadingsGroup();
  void BuildSettings();
  void BuildOutputGroups();
  void BuildCalibrationGroup();
  void LayOutPage();

  TPageHost* host_ = nullptr;

  // Parameter bits (ParamBit) whose controls show what the connected sensor reported, and those changed since by
  // anything else. The program's own sets (a sensor's reply, the idle look) happen while programSets_ is on.
  std::uint64_t sensorParams_ = 0;
  std::uint64_t chosenParams_ = 0;
  bool programSets_ = false;
  std::uint32_t sensorSerial_ = 0;

  // Readings group.
  QGroupBox* GroupBox1;
  QLabel* lbTemp;
  QLabel* lbRawFreq;
  QToolButton* sbLevelParrets;
  QLabel* Label11;
  QToolButton* sbOutFreq;
  QProgressBar* pbTankLevel;
  QLabel* lbLevelLLS;
  QLabel* lbStableLevel;
  QLabel* lbStatusBoot;
  QLabel* lbCPUUsage;
  QLabel* lbLenSensor;

  // Settings.
  QLabel* lbPassword;
  QLineEdit* edPassBT;
  QPushButton* btGenPass;
  QLabel* Label22;
  QLineEdit* edIDSmart;
  QLineEdit* edNetAddr;
  QLabel* lbBaudRateInterface;
  QComboBox* cbBaudRateRS;
  QLineEdit* edTimeAveraging;
  QLabel* Label15;
  QLineEdit* edFullLevel;
  QLabel* Label29;
  QLineEdit* edEmptyLevel;
  QComboBox* cbProtocolVersion;
  QComboBox* cbFormatOut;
  QLabel* Label16;
  QComboBox* cbAutoIssue;
  QLabel* Label36;
  QLineEdit* edIntervalAutoIssue;
  QLabel* lbActivateBT;
  QCheckBox* cbActivateBT;

  // Output groups; exactly one of the two is shown, by the sensor's hardware.
  QGroupBox* gbFreq;
  QLabel* Label24;
  QComboBox* cbTypeSignal;
  QLabel* Label18;
  QLineEdit* edFreqOutFull;
  QLabel* Label17;
  QLineEdit* edFreqOutEmpty;
  QGroupBox* gbAnalogOut;
  QLineEdit* edFullTankAnalog;
  QLineEdit* edEmptyTankAnalog;

  // Full and empty tank calibration.
  QGroupBox* GroupBox4;
  QLineEdit* edFullTank;
  QPushButton* btFullTankSave;
  QLineEdit* edEmptyTank;
  QPushButton* btEmptyTankSave;

  QPushButton* btReadSettings;
  QPushButton* btWriteSettings;
  QPushButton* btHistory;
  QPushButton* btSrvCommand;
};
