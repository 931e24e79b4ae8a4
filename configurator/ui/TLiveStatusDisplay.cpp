/*
 * Turns each decoded sensor reply into what the main window shows, in a fixed order. ApplyParams
 * serves a live poll and reads the contact thread's link state: whether auto-tare runs, the pulses
 * per litre, the analog range code and the level points. ApplyReadSettings serves a remote
 * settings read, which has no thread, so it takes the firmware level from the firmware text
 * instead. Both paths share the sensor-state, firmware, serial-number, status-word and
 * output-value steps. ShowFirmware hands the level to the host, which gates the window's controls
 * again; the capabilities kept from the last reply feed ApplyBluetoothGating.
 */
#include "TLiveStatusDisplay.h"

#include "AutoTareOperations.h"
#include "ControlLook.h"
#include "LiveStatusFormat.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"
#include "SensorStatus.h"
#include "TAutoTarePage.h"
#include "TContactDut.h"
#include "TRidaPage.h"
#include "TServicePage.h"

#include <QComboBox>
#include <QLabel>

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Latin(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void TLiveStatusDisplay::ApplyParams(const paramDUT& params, const TContactDut& dut) {
  TRidaPage& rida = *controls_.Rida;
  TAutoTarePage& autoTare = *controls_.AutoTare;
  TServicePage& service = *controls_.Service;
  const TLinkState& state = dut.LinkState();
  // Decides whether the auto-tare page also gets its copies of the litres, the level and the
  // output value.
  const bool taring = state.AutoTareActive;

  rida.BeginSensorReply();
  rida.ShowPolledSettings(params);
  rida.ShowCalibration(params);
  ApplySensorState(params);
  // The pulse count is halved, then divided by the pulses per litre: 2000 pulses at 100 per litre
  // show 10. The zero test keeps a link state without a rate from dividing by zero.
  if (params.Has(ParamId::PulseCount) && taring && state.PulsesPerLitre != 0)
    autoTare.ShowCurrentLitres((params.PulseCount >> 1) / state.PulsesPerLitre);
  if (params.Has(ParamId::PrimaryData)) {
    // The history rule holds while the thread's own level is below the status bits' one: 0 until the sensor has
    // named its firmware, whatever the window assumes for its controls meanwhile.
    if (!ReportsStability(dut.FirmwareLevel())) rida.ShowStability(state.HistoryStable, false);
    rida.ShowRawReading(params.PrimaryData);
  }
  if (params.Has(ParamId::Level)) {
    rida.ShowLevel(params.Level);
    if (taring) autoTare.ShowCurrentLevel(params.Level);
  }
  // The firmware sets the window's gating, which the taring buttons' enabling below must follow.
  if (params.Has(ParamId::FirmwareText)) ShowFirmware(params.FirmwareText, dut.FirmwareLevel());
  if (params.Has(ParamId::SerialNumber)) {
    // Uses the window's level, not the thread's; a firmware text in this same reply has already
    // set it through ShowFirmware.
    if (HasAutoTare(host_.FirmwareLevel())) autoTare.EnableTaring();
    ShowSerialNumber(params.SerialNumber);
  }
  if (params.Has(ParamId::Status)) ApplyStatus(params, dut);
  // The remembered firmware is offered only when status and serial number come in the same reply
  // and the sensor is in boot mode.
  if (params.Has(ParamId::Status) && params.Has(ParamId::SerialNumber) && params.BootMode)
    service.OfferRememberedFirmware(params.SerialNumber);
  if (params.Has(ParamId::AutoTareState)) autoTare.ShowPump(params.PumpOn);
  rida.ShowOutputSettings(params);
  if (params.Has(ParamId::OutputValue)) ApplyOutputValue(params, dut);
  service.ShowAngles(params);
  if (params.Has(ParamId::LevelRaw)) {
    const TLevelPoints& points = dut.LevelPoints();
    // The raw level is placed between the thread's full and empty points, and the result goes to
    // both the tank gauge and the strip's label.
    const int percent = LevelPercent(params.LevelRaw, points.FullPoint, points.EmptyPoint);
    rida.ShowTankLevel(percent);
    controls_.LevelPercent->setText(QString::number(percent));
  }
  if (params.Has(ParamId::AutoTareSettings))
    autoTare.ShowSensorSettings(ParseAutoTareSettings(params.AutoTareSettings));
  // Read, patch, write back: only the reported fields replace the host's copy, so a reply with
  // pitch alone keeps the last roll and values.
  if (params.Has(ParamId::Pitch) || params.Has(ParamId::Roll) || params.Has(ParamId::InclValues)) {
    TInclinometerReadings readings = host_.InclinometerReadings();
    if (params.Has(ParamId::Pitch)) readings.Pitch = params.Pitch;
    if (params.Has(ParamId::Roll)) readings.Roll = params.Roll;
    if (params.Has(ParamId::InclValues)) readings.Values = params.InclValues;
    host_.SetInclinometerReadings(readings);
  }
  rida.ShowAutoIssue(params);
  // Closes the bracket opened by BeginSensorReply at the top, after every page update of this
  // reply.
  rida.EndSensorReply(params);
  service.ShowMonitorLink(params);
}

// Without a thread there is no link state, so stability, taring and the level points are left
// alone. The firmware level comes from FirmwareLevelFromText, which also gets the window's current
// level.
void TLiveStatusDisplay::ApplyReadSettings(const paramDUT& params) {
  TRidaPage& rida = *controls_.Rida;
  rida.ShowReadProtocol(params);
  rida.ShowCalibration(params);
  ApplySensorState(params);
  if (params.Has(ParamId::PrimaryData)) rida.ShowRawReading(params.PrimaryData);
  if (params.Has(ParamId::Level)) rida.ShowReadLevel(params.Level);
  if (params.Has(ParamId::FirmwareText))
    ShowFirmware(params.FirmwareText, FirmwareLevelFromText(params.FirmwareText, host_.FirmwareLevel()));
  if (params.Has(ParamId::SerialNumber)) ShowSerialNumber(params.SerialNumber);
  if (params.Has(ParamId::Status)) ShowStatusWord(params.Status);
  rida.ShowOutputSettings(params);
  // The sensor's capabilities decide between frequency and voltage here; a live poll decides by
  // the link's analog range code instead.
  if (params.Has(ParamId::OutputValue)) ShowOutputValue(params.OutputValue, !HasAnalogOutput(params.Capabilities));
}

void TLiveStatusDisplay::ApplySensorState(const paramDUT& params) {
  if (params.Has(ParamId::Capabilities)) {
    // Kept only when the reply carries capabilities, so a later ApplyBluetoothGating still sees
    // the last ones reported.
    capabilities_ = params.Capabilities;
    controls_.Rida->ApplyCapabilities(params.Capabilities);
    controls_.Service->ApplyCapabilities(params.Capabilities);
  }
  // Runs for every reply, whether or not it carries capabilities.
  controls_.Rida->ShowSensorState(params);
}

void TLiveStatusDisplay::ShowFirmware(const std::string& text, int firmwareLevel) {
  controls_.Firmware->setText(Latin(text));
  SetNormalColour(controls_.Firmware);
  // Both the poll and the remote read pass through here, so either one regates the window at once.
  host_.ApplyFirmwareLevel(firmwareLevel);
}

void TLiveStatusDisplay::ShowSerialNumber(std::uint32_t serialNumber) {
  controls_.SerialNumber->setText(QString::number(serialNumber));
  SetNormalColour(controls_.SerialNumber);
}

void TLiveStatusDisplay::ApplyStatus(const paramDUT& params, const TContactDut& dut) {
  const TStatusWord status = DecodeStatusWord(params.Status);
  // Below the stability level this is skipped and ApplyParams shows the history flag instead, so
  // each level has exactly one source for the stability mark.
  if (ReportsStability(dut.FirmwareLevel())) controls_.Rida->ShowStability(status.Stable, true);
  controls_.AutoTare->ShowTaringState(dut.LinkState().AutoTareActive, status.Paused);
  ShowStatusWord(params.Status);
}

void TLiveStatusDisplay::ShowStatusWord(std::uint32_t status) {
  const TStatusWord word = DecodeStatusWord(status);
  controls_.Rida->ShowStatusWord(word.BootLoader, word.CpuLoad, word.ErrorCode != 0);
  controls_.ErrorCode->setText(ErrorCodeText(word.ErrorCode));
  SetTextColour(controls_.ErrorCode, word.ErrorCode != 0 ? ErrorRed : StatusGreen);
}

void TLiveStatusDisplay::ApplyOutputValue(const paramDUT& params, const TContactDut& dut) {
  const QString text = ShowOutputValue(params.OutputValue, dut.LinkState().AnalogRangeCode == 0);
  if (dut.LinkState().AutoTareActive) controls_.AutoTare->ShowCurrentOutput(text);
}

// A frequency is shown as its plain number. An analog value is scaled by ten before VoltText, so
// 512 goes in as 5120.0.
QString TLiveStatusDisplay::ShowOutputValue(std::uint16_t value, bool frequencyOutput) {
  // Hertz, or hundredths of a volt on an analog output.
  const QString text = frequencyOutput ? QString::number(value) : VoltText(value * 10.0);
  controls_.Rida->ShowOutputValue(text);
  return text;
}

void TLiveStatusDisplay::ApplyBluetoothGating() {
  // Reads the capabilities kept from the last reply and the window's level. The monitor link needs
  // both the Bluetooth flag and a level that has it.
  const bool bluetooth = HasBluetooth(capabilities_);
  const int level = host_.FirmwareLevel();
  controls_.Rida->ApplyBluetoothGating(bluetooth, HasBtIdent(level, capabilities_));
  controls_.Service->ApplyBluetoothGating(bluetooth && HasMonitorLink(level));
}

void TLiveStatusDisplay::ShowDisconnected() {
  controls_.AutoTare->ShowDisconnected();
  controls_.Rida->ShowDisconnected();
  // Dashes in red stand in for the identity until the next reply sets the normal colour again.
  controls_.SerialNumber->setText(QStringLiteral("--------"));
  controls_.Firmware->setText(QStringLiteral("----------"));
  SetTextColour(controls_.SerialNumber, ErrorRed);
  SetTextColour(controls_.Firmware, ErrorRed);
  controls_.ErrorCode->setText(tr("Датчик отключен"));
  SetTextColour(controls_.ErrorCode, ErrorRed);
  controls_.Service->ShowDisconnected();
}

void TLiveStatusDisplay::ShowLinkEnded() {
  // The readings' reset of a link that ended is part of the idle look, which also says why nothing is shown.
  controls_.Address->setEnabled(true);
  ShowDisconnected();
}
