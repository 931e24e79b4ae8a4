#pragma once
// The configuration page: the sensor's settings, the live readings group and the calibration group. The main
// window's live display writes into the controls directly, so each one is a public member named as in the form.

#include "TPageHost.h"
#include "TSettingsValidation.h"

#include <QWidget>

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
  QPushButton* btSrvCommand;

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

 protected:
  // Arrow stepping in the calibration and frequency boxes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void InstallInputFilters();
  bool StepKey(QLineEdit* edit, const QKeyEvent& key);
  TSettingsTexts PageTexts() const;
  QWidget* FieldControl(TSettingsField field) const;

  void BuildReadingsGroup();
  void BuildSettings();
  void BuildOutputGroups();
  void BuildCalibrationGroup();
  void LayOutPage();
 private:
  TPageHost* host_ = nullptr;
};
