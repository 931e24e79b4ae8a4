#pragma once
// What the contact thread tells its driver (the main window, pemuctl, a test). Every method is called on the
// contact thread; the window's implementation runs each on the GUI thread and blocks until it has run, the
// tool's and the tests' run inline. Inside a callback the driver may read the thread's Params and LinkState
// freely: the thread waits. Defaults do nothing, so a driver overrides only what it shows.

#include "TFirmwareBlock.h"
#include "TFirmwareVersion.h"
#include "paramDUT.h"

#include <QString>

#include <cstdint>
#include <vector>

class TContactEvents {
 public:
  virtual ~TContactEvents() = default;

  // The one result text of an operation, for the status line.
  virtual void ShowStatus(const QString& text) { (void)text; }
  // Draw or erase the automatic-taring mark.
  virtual void ShowTareMark(bool active) { (void)active; }
  // The thread is up: the link's controls may be used.
  virtual void EnableLinkControls() {}
  // Show every field whose presence bit is set; the thread empties the presence set afterwards. The thread's own
  // state (firmware level, password pick-up, taring flags) is already updated when this runs.
  virtual void ApplyParams(paramDUT& params) { (void)params; }
  // Back to the idle display: no sensor.
  virtual void ShowDisconnected() {}
  // A search ended; the driver's TDeviceList holds its result.
  virtual void SearchDone() {}
  // The busy window.
  virtual void ShowActionForm(const QString& text) { (void)text; }
  virtual void UpdateActionForm(const QString& text) { (void)text; }
  virtual void HideActionForm() {}
  // Settings, password, calibration and monitor link.
  // A settings write was not confirmed: the error box with `text`. `noReply` places it off centre, as for a write
  // the sensor did not answer at all.
  virtual void ShowSettingsWriteError(const QString& text, bool noReply) { (void)text, (void)noReply; }
  // A settings read found the sensor, which left the read unanswered for its password: the driver may get the
  // password from the user, hand it to SetCurrentPassword and read again. The read's status text follows.
  virtual void SettingsReadNeedsPassword() {}
  // A settings write is over, sent or not: `confirmedMask` holds the bits (ParamBit) of the parameters whose echo
  // confirmed them. Its status text follows.
  virtual void SettingsWriteEnded(std::uint64_t confirmedMask) { (void)confirmedMask; }
  // A confirmed write moved the sensor to `address`: the address box shows it.
  virtual void ShowAddress(std::uint8_t address) { (void)address; }
  // An inclinometer zero write is over; `applied` when the sensor echoed it. Its status text came before.
  virtual void CalibrationWriteEnded(bool applied) { (void)applied; }
  // The sensor's hash for a password reset, 32 uppercase hexadecimal digits.
  virtual void ShowHash(const QString& hash) { (void)hash; }

  // Tare table.
  // A read is about to fill the tare grid: back to its empty state.
  virtual void ClearTareTable() {}
  // One point read from the sensor, in table order: litres and the raw "АЦП" value.
  virtual void AddTarePoint(float volumeLitres, std::int32_t raw) {
    (void)volumeLitres;
    (void)raw;
  }
  // A tare read or write is over, whatever its outcome; its last status text (if any) came before.
  virtual void TareReadEnded() {}
  virtual void TareWriteEnded() {}

  // Event log.
  // A read is about to fill the log grid: back to its empty state.
  virtual void ClearLogTable() {}
  // One grid row: "Дата", "Действие", "Описание".
  virtual void AddLogRow(const QString& date, const QString& action, const QString& description) {
    (void)date;
    (void)action;
    (void)description;
  }
  // A log read is over, whatever its outcome: a complete read reports no status text, so this is its end mark.
  virtual void LogReadEnded() {}

  // Firmware update.
  // Load the chosen ".eraw" file into `blocks` (cleared first) and `version`; false when it is missing or not
  // accepted, and nothing is sent then.
  virtual bool LoadFirmwareFile(std::vector<TFirmwareBlock>& blocks, TFirmwareVersion& version) {
    (void)blocks;
    (void)version;
    return false;
  }
  // The progress bar: a new maximum with the position back at 0, then the position (image bytes sent).
  virtual void SetFirmwareProgressMax(int maximum) { (void)maximum; }
  virtual void SetFirmwareProgress(int position) { (void)position; }
  // An update message has been handled, whatever its outcome; its status text, if any, came before.
  virtual void FirmwareUpdateEnded() {}

  // Automatic taring.
  // Empty the point rows of the taring grid.
  virtual void ClearAutoTarePoints() {}
  // Append a point row: number (index + 1), volume in litres, raw level, output frequency.
  virtual void AddAutoTarePoint(int number, double litres, unsigned raw, unsigned frequency) {
    (void)number, (void)litres, (void)raw, (void)frequency;
  }
  // Volume of the next point, litres (0: none left).
  virtual void ShowAutoTareTarget(double litres) { (void)litres; }
  // Pump flow, litres per minute.
  virtual void ShowAutoTareFlowRate(double litresPerMinute) { (void)litresPerMinute; }
  // A start, stop or pause message has been handled; `succeeded` when the sensor took its command.
  virtual void AutoTareCommandDone(int messageId, bool succeeded) { (void)messageId, (void)succeeded; }

  // Last call of the thread body, after which the thread touches nothing of the driver's. It must not block on
  // the driver's thread nor destroy the TContactDut (queue that instead).
  virtual void LinkEnded() {}
};
