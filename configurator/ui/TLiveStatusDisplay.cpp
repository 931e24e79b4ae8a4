#include "TLiveStatusDisplay.h"

#include "AutoTareOperations.h"
#include "ControlLook.h"
#include "LiveStatusFormat.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"
#include "TAutoTarePage.h"
#include "TContactDut.h"
#include "TInclinometerTarget.h"
#include "TRidaPage.h"
#include "TServicePage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr unsigned ErrorCodeShift = 16;
constexpr unsigned CpuLoadShift = 24;
constexpr unsigned ProbeLengthShift = 2;
constexpr unsigned ProbeLengthMask = 0x7;
constexpr std::uint8_t AutoIssueModes = 3;
constexpr std::uint32_t MaxAutoIssueIntervalSeconds = 120;
constexpr int OutputRange1023 = 1;
// The level's full scale in level units, for the bar of a remote read.
constexpr int MaxLevelUnits = 4095;


void SetCell(QTableWidget* grid, int column, int row, const QString& text) {
  if (row >= grid->rowCount() || column >= grid->columnCount()) return;
  QTableWidgetItem* item = grid->item(row, column);
  if (item == nullptr) grid->setItem(row, column, item = new QTableWidgetItem);
  item->setText(text);
}

QString Latin(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TLiveStatusDisplay::ApplyParams(const paramDUT& params, const TContactDut& dut) {
  TRidaPage& rida = *controls_.Rida;
  TAutoTarePage& autoTare = *controls_.AutoTare;
  TServicePage& service = *controls_.Service;
  const TLinkState& state = dut.LinkState();
  const bool taring = state.AutoTareActive;

  if (params.Has(ParamId::Address)) rida.edNetAddr->setText(QString::number(params.Address));
  if (params.Has(ParamId::Protocol))
    rida.cbProtocolVersion->setCurrentIndex(params.Protocol < 2 ? params.Protocol : -1);
  if (params.Has(ParamId::OutputRange)) {
    rida.edFullLevel->setText(params.OutputRange == OutputRange1023 ? QStringLiteral("1023") : QStringLiteral("4095"));
    rida.edEmptyLevel->setText(QStringLiteral("0"));
  }
  if (params.Has(ParamId::LevelRange)) {
    rida.edFullLevel->setText(QString::number(params.LevelFull));
    rida.edEmptyLevel->setText(QString::number(params.LevelEmpty));
  }
  if (params.Has(ParamId::BaudRate)) {
    // A speed outside the list selects nothing and shows its number, so a write cannot send a wrong one.
    const int item = BaudRateItem(params.BaudRate);
    rida.cbBaudRateRS->setCurrentIndex(item);
    rida.cbBaudRateRS->setPlaceholderText(item < 0 ? QString::number(params.BaudRate) : QString());
  }
  ApplyCalibration(params);
  ApplySensorState(params);
  if (params.Has(ParamId::PulseCount) && taring && state.PulsesPerLitre != 0)
    SetCell(autoTare.sgAutoTareTable, 1, 1, QString::number((params.PulseCount >> 1) / state.PulsesPerLitre, 'f', 2));
  if (params.Has(ParamId::Password)) rida.edPassBT->setText(QString::fromStdString(params.Password));
  if (params.Has(ParamId::PrimaryData)) {
    // The history rule holds while the thread's own level is below the status bits' one: 0 until the sensor has
    // named its firmware, whatever the window assumes for its controls meanwhile.
    if (!ReportsStability(dut.FirmwareLevel())) ShowStability(state.HistoryStable, false);
    rida.lbRawFreq->setText(QString::number(params.PrimaryData));
  }
  if (params.Has(ParamId::Level)) {
    rida.sbLevelParrets->setText(QString::number(params.Level));
    if (taring) SetCell(autoTare.sgAutoTareTable, 2, 1, QString::number(params.Level));
  }
  if (params.Has(ParamId::FirmwareText)) ShowFirmware(params.FirmwareText, dut.FirmwareLevel());
  if (params.Has(ParamId::SerialNumber)) {
    if (HasAutoTare(host_.FirmwareLevel())) {
      autoTare.btTare->setEnabled(true);
      autoTare.btTarePause->setEnabled(true);
    }
    ShowSerialNumber(params.SerialNumber);
  }
  if (params.Has(ParamId::Status)) ApplyStatus(params, dut);
  if (params.Has(ParamId::AutoTareState)) autoTare.ShowPump(params.PumpOn);
  ApplyOutputSettings(params);
  if (params.Has(ParamId::OutputValue)) ApplyOutputValue(params, dut);
  if (params.Has(ParamId::Roll)) service.lbRoll->setText(tr("Крен = %1").arg(params.Roll));
  if (params.Has(ParamId::Pitch)) {
    service.lbTangage->setText(tr("Тангаж = %1").arg(params.Pitch));
    service.imAngle->SetAngles(params.Roll, params.Pitch);
  }
  if (params.Has(ParamId::LevelRaw)) {
    const TLevelPoints& points = dut.LevelPoints();
    const int percent = LevelPercent(params.LevelRaw, points.FullPoint, points.EmptyPoint);
    rida.pbTankLevel->setValue(percent);
    rida.lbLevelLLS->setText(QStringLiteral("%1 %").arg(percent));
    controls_.LevelPercent->setText(QString::number(percent));
  }
  if (params.Has(ParamId::AutoTareSettings)) {
    const TAutoTareSettings settings = ParseAutoTareSettings(params.AutoTareSettings);
    autoTare.edVolumeTank->setText(QString::number(settings.TankLitres));
    autoTare.edColPoint->setText(QString::number(settings.Intervals));
    autoTare.edVolumeBarrel->setText(QString::number(settings.BarrelLitres));
  }
  if (params.Has(ParamId::Pitch) || params.Has(ParamId::Roll) || params.Has(ParamId::InclValues)) {
    TInclinometerReadings readings = host_.InclinometerReadings();
    if (params.Has(ParamId::Pitch)) readings.Pitch = params.Pitch;
    if (params.Has(ParamId::Roll)) readings.Roll = params.Roll;
    if (params.Has(ParamId::InclValues)) readings.Values = params.InclValues;
    host_.SetInclinometerReadings(readings);
  }
  if (params.Has(ParamId::AutoIssue)) {
    if (params.AutoIssueMode >= AutoIssueModes) {
      rida.cbAutoIssue->setCurrentIndex(0);
    } else {
      rida.cbAutoIssue->setCurrentIndex(params.AutoIssueMode);
      rida.cbAutoIssueSelect();
      // An interval the list cannot hold leaves the field as it was.
      if (params.AutoIssueInterval >= 1 && params.AutoIssueInterval <= MaxAutoIssueIntervalSeconds)
        rida.edIntervalAutoIssue->setText(QString::number(params.AutoIssueInterval));
    }
  }
  if (params.Has(ParamId::BtIdent)) rida.edIDSmart->setText(QString::fromStdString(params.BtIdent));
  if (params.Has(ParamId::Pin)) service.edPinAdvertaising->setText(QString::fromStdString(params.Pin));
  if (params.Has(ParamId::MonitorFlags)) {
    service.cbOldFormatEnable->setChecked(params.OldFormat);
    service.cbPinAdvertaising->setChecked(params.PinEnabled);
    service.cbPinAdvertaisingClick();
  }
}

void TLiveStatusDisplay::ApplyReadSettings(const paramDUT& params) {
  TRidaPage& rida = *controls_.Rida;
  // A protocol the list does not hold leaves the choice as it was.
  if (params.Has(ParamId::Protocol) && params.Protocol < 2) rida.cbProtocolVersion->setCurrentIndex(params.Protocol);
  ApplyCalibration(params);
  ApplySensorState(params);
  if (params.Has(ParamId::PrimaryData)) rida.lbRawFreq->setText(QString::number(params.PrimaryData));
  if (params.Has(ParamId::Level)) {
    rida.pbTankLevel->setValue(std::min(params.Level * 100 / MaxLevelUnits, 100));
    rida.sbLevelParrets->setText(QString::number(params.Level));
  }
  if (params.Has(ParamId::FirmwareText))
    ShowFirmware(params.FirmwareText, FirmwareLevelFromText(params.FirmwareText, host_.FirmwareLevel()));
  if (params.Has(ParamId::SerialNumber)) ShowSerialNumber(params.SerialNumber);
  if (params.Has(ParamId::Status)) ShowStatusWord(params.Status);
  ApplyOutputSettings(params);
  if (params.Has(ParamId::OutputValue)) ShowOutputValue(params.OutputValue, !HasAnalogOutput(params.Capabilities));
}

void TLiveStatusDisplay::ApplyCalibration(const paramDUT& params) {
  TRidaPage& rida = *controls_.Rida;
  if (params.Has(ParamId::FullTank)) rida.edFullTank->setText(QString::number(params.FullTank));
  if (params.Has(ParamId::EmptyTank)) rida.edEmptyTank->setText(QString::number(params.EmptyTank));
  if (params.Has(ParamId::AverageTime)) rida.edTimeAveraging->setText(QString::number(params.AverageTime));
}

void TLiveStatusDisplay::ApplySensorState(const paramDUT& params) {
  TRidaPage& rida = *controls_.Rida;
  if (params.Has(ParamId::Capabilities)) ApplyCapabilities(params);
  if (params.Has(ParamId::Bluetooth) && HasBluetooth(params.Capabilities))
    rida.cbActivateBT->setChecked(params.Bluetooth != 0);
  if (params.Has(ParamId::Temperature)) rida.lbTemp->setText(QStringLiteral("%1 ºC").arg(params.Temperature));
}

void TLiveStatusDisplay::ApplyOutputSettings(const paramDUT& params) {
  TRidaPage& rida = *controls_.Rida;
  if (params.Has(ParamId::OutputFormat) && params.OutputFormat < 3)
    rida.cbFormatOut->setCurrentIndex(params.OutputFormat);
  if (params.Has(ParamId::AnalogFull)) rida.edFullTankAnalog->setText(VoltText(params.AnalogFull));
  if (params.Has(ParamId::AnalogEmpty)) rida.edEmptyTankAnalog->setText(VoltText(params.AnalogEmpty));
  if (params.Has(ParamId::FreqFull)) rida.edFreqOutFull->setText(QString::number(params.FreqFull));
  if (params.Has(ParamId::FreqEmpty)) rida.edFreqOutEmpty->setText(QString::number(params.FreqEmpty));
  if (params.Has(ParamId::FreqMode) && params.FreqMode <= 3) {
    rida.cbTypeSignal->setCurrentIndex(params.FreqMode);
    rida.cbTypeSignalSelect();
  }
}

void TLiveStatusDisplay::ShowFirmware(const std::string& text, int firmwareLevel) {
  controls_.Firmware->setText(Latin(text));
  SetNormalColour(controls_.Firmware);
  host_.ApplyFirmwareLevel(firmwareLevel);
}

void TLiveStatusDisplay::ShowSerialNumber(std::uint32_t serialNumber) {
  controls_.SerialNumber->setText(QString::number(serialNumber));
  SetNormalColour(controls_.SerialNumber);
}

void TLiveStatusDisplay::ApplyCapabilities(const paramDUT& params) {
  TRidaPage& rida = *controls_.Rida;
  capabilities_ = params.Capabilities;
  const bool bluetooth = HasBluetooth(params.Capabilities);
  for (QWidget* control : {static_cast<QWidget*>(rida.cbActivateBT), static_cast<QWidget*>(rida.lbActivateBT),
                           static_cast<QWidget*>(rida.Label22), static_cast<QWidget*>(rida.edIDSmart)})
    control->setEnabled(bluetooth);
  const bool frequencyOutput = !HasAnalogOutput(params.Capabilities);
  rida.lbBaudRateInterface->setText(frequencyOutput ? tr("Скорость RS485") : tr("Скорость RS232"));
  rida.gbFreq->setVisible(frequencyOutput);
  rida.gbAnalogOut->setVisible(!frequencyOutput);
  rida.Label11->setText(frequencyOutput ? tr("Частота") : tr("Напряжение"));
  controls_.Service->btCalibr->setEnabled(HasInclinometer(params.Capabilities));
  rida.lbLenSensor->setText(ProbeLengthText((params.Capabilities >> ProbeLengthShift) & ProbeLengthMask));
}

void TLiveStatusDisplay::ApplyStatus(const paramDUT& params, const TContactDut& dut) {
  TAutoTarePage& autoTare = *controls_.AutoTare;
  const std::uint32_t status = params.Status;
  if (ReportsStability(dut.FirmwareLevel())) ShowStability((status & StatusStableBits) != 0, true);
  if (dut.LinkState().AutoTareActive) {
    autoTare.btTare->setText(tr("Остановить"));
    autoTare.btTarePause->setText((status & StatusAutoTarePaused) != 0 ? tr("Продолжить") : tr("Пауза"));
  } else {
    autoTare.btTare->setText(tr("Тарировать"));
    autoTare.btTarePause->setText(tr("Пауза"));
  }
  ShowStatusWord(status);
}

void TLiveStatusDisplay::ShowStatusWord(std::uint32_t status) {
  TRidaPage& rida = *controls_.Rida;
  rida.lbStatusBoot->setVisible((status & StatusBootLoader) != 0);
  rida.lbCPUUsage->setText(QStringLiteral("CPU = %1 %").arg(status >> CpuLoadShift));
  const unsigned errorCode = (status >> ErrorCodeShift) & 0xFF;
  controls_.ErrorCode->setText(ErrorCodeText(errorCode));
  SetTextColour(controls_.ErrorCode, errorCode != 0 ? ErrorRed : StatusGreen);
  // The bar's error state: its chunk turns red. Setting a style sheet restyles, lays out and repaints the bar even
  // when it is the one it has, so it is set only when the state changes.
  const QString barStyle = errorCode != 0 ? QStringLiteral("QProgressBar::chunk { background: #d02020; }") : QString();
  if (rida.pbTankLevel->styleSheet() != barStyle) rida.pbTankLevel->setStyleSheet(barStyle);
}

void TLiveStatusDisplay::ShowStability(bool stable, bool sensorVerdict) {
  QLabel* label = controls_.Rida->lbStableLevel;
  if (stable) {
    label->setText(tr("Уровень стабилизирован"));
    SetTextColour(label, StatusGreen);
    label->setVisible(true);
    return;
  }
  label->setText(tr("Уровень не стабилизирован"));
  // From the sensor's own verdict the text is red; the history rule keeps the colour it had.
  if (sensorVerdict) SetTextColour(label, ErrorRed);
  // Blinks at the poll rate; the label keeps its place in the layout while hidden.
  QSizePolicy policy = label->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  label->setSizePolicy(policy);
  label->setVisible(!label->isVisible());
}

void TLiveStatusDisplay::ApplyOutputValue(const paramDUT& params, const TContactDut& dut) {
  ShowOutputValue(params.OutputValue, dut.LinkState().AnalogRangeCode == 0);
  if (dut.LinkState().AutoTareActive)
    SetCell(controls_.AutoTare->sgAutoTareTable, 3, 1, controls_.Rida->sbOutFreq->text());
}

void TLiveStatusDisplay::ShowOutputValue(std::uint16_t value, bool frequencyOutput) {
  // Hertz, or hundredths of a volt on an analog output.
  controls_.Rida->sbOutFreq->setText(frequencyOutput ? QString::number(value) : VoltText(value * 10.0));
}

void TLiveStatusDisplay::ApplyBluetoothGating() {
  TRidaPage& rida = *controls_.Rida;
  TServicePage& service = *controls_.Service;
  const bool bluetooth = HasBluetooth(capabilities_);
  const int level = host_.FirmwareLevel();
  rida.cbActivateBT->setEnabled(bluetooth);
  rida.lbActivateBT->setEnabled(bluetooth);
  rida.Label22->setEnabled(HasBtIdent(level, capabilities_));
  rida.edIDSmart->setEnabled(HasBtIdent(level, capabilities_));
  for (QWidget* control : {static_cast<QWidget*>(service.gbSecurityMonitor),
                           static_cast<QWidget*>(service.cbPinAdvertaising), static_cast<QWidget*>(service.Label32),
                           static_cast<QWidget*>(service.edPinAdvertaising),
                           static_cast<QWidget*>(service.cbOldFormatEnable),
                           static_cast<QWidget*>(service.btSetPinAdvertaising)})
    control->setEnabled(bluetooth && HasMonitorLink(level));
}

void TLiveStatusDisplay::ShowDisconnected() {
  TRidaPage& rida = *controls_.Rida;
  TAutoTarePage& autoTare = *controls_.AutoTare;
  TServicePage& service = *controls_.Service;
  autoTare.ShowPump(false);
  autoTare.btTare->setEnabled(false);
  autoTare.btTarePause->setEnabled(false);
  rida.edPassBT->clear();
  rida.lbTemp->setText(QStringLiteral("-- ºC"));
  rida.lbRawFreq->setText(QStringLiteral("0"));
  rida.sbLevelParrets->setText(QStringLiteral("0"));
  rida.sbOutFreq->setText(QStringLiteral("0"));
  rida.pbTankLevel->setValue(0);
  controls_.SerialNumber->setText(QStringLiteral("--------"));
  controls_.Firmware->setText(QStringLiteral("----------"));
  SetTextColour(controls_.SerialNumber, ErrorRed);
  SetTextColour(controls_.Firmware, ErrorRed);
  for (QWidget* control : {static_cast<QWidget*>(rida.lbPassword), static_cast<QWidget*>(rida.edPassBT),
                           static_cast<QWidget*>(rida.cbActivateBT), static_cast<QWidget*>(rida.lbActivateBT),
                           static_cast<QWidget*>(service.btCalibr), static_cast<QWidget*>(rida.Label22),
                           static_cast<QWidget*>(rida.edIDSmart), static_cast<QWidget*>(service.gbSecurityMonitor),
                           static_cast<QWidget*>(service.cbPinAdvertaising), static_cast<QWidget*>(service.Label32),
                           static_cast<QWidget*>(service.edPinAdvertaising),
                           static_cast<QWidget*>(service.cbOldFormatEnable),
                           static_cast<QWidget*>(service.btSetPinAdvertaising)})
    control->setEnabled(true);
  rida.lbStableLevel->clear();
  controls_.ErrorCode->setText(tr("Датчик отключен"));
  SetTextColour(controls_.ErrorCode, ErrorRed);
  rida.lbBaudRateInterface->setText(tr("Скорость RS485"));
  service.ShowCalibrationStart();
}

void TLiveStatusDisplay::ShowLinkEnded() {
  // The readings' reset of a link that ended is part of the idle look, which also says why nothing is shown.
  controls_.Address->setEnabled(true);
  ShowDisconnected();
}
