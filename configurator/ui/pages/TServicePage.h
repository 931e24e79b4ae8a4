#pragma once
// The service page: four panels (firmware update, password reset, inclinometer calibration, monitor link),
// one shown at a time, chosen by the button row ButtonGroup1.

#include "TFirmwareBlock.h"
#include "TFirmwareVersion.h"
#include "TPageHost.h"

#include <QWidget>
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
  bool LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version);
  void SetFirmwareProgressMax(int maximum);
  void SetFirmwareProgress(int position);
  void FirmwareUpdateEnded();

  void ShowInitialLook();
  // Back to the calibration's first step: the start caption, its hint and the target without a marker.
  void ShowCalibrationStart();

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

 public slots:
  // Shows panel index (a ServicePanel) and hides the other three.
  void ShowServicePanel(int index);
  // The PIN box follows the check box that asks for a PIN.
  void cbPinAdvertaisingClick();

 private:
  void BuildButtonGroup();
  void BuildFirmwarePanel();
  void BuildPasswordResetPanel();
  void BuildInclinometerPanel();
  void BuildMonitorLinkPanel();

  QButtonGroup* panelChoice;
 private:
  TPageHost* host_ = nullptr;
};
