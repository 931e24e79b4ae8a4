#pragma once
// The live display: what a decoded reply shows in the main window, in a fixed order, and the idle look of a
// window without a sensor. Runs on the GUI thread inside the contact thread's callbacks, so it reads the thread's
// state without locks.

#include "paramDUT.h"

#include <QCoreApplication>

#include <cstdint>
#include <string>

class TContactDut;
class TFormMain;

class TLiveStatusDisplay {
  Q_DECLARE_TR_FUNCTIONS(TLiveStatusDisplay)

 public:
  explicit TLiveStatusDisplay(TFormMain& form) : form_(form) {}

  // Every parameter present in `params`, in the display's order.
  void ApplyParams(const paramDUT& params, const TContactDut& dut);
  // A remote sensor's settings read, shown as if that sensor were connected: the settings, its identity, its
  // status word and its output value. Its firmware sets the window's firmware level and gating.
  void ApplyReadSettings(const paramDUT& params);
  // No sensor answers: the idle look.
  void ShowDisconnected();
  // The link itself is gone: the readings reset and the idle look.
  void ShowLinkEnded();
  // The Bluetooth step of the gating walk: the sensor's Bluetooth flag and firmware decide.
  void ApplyBluetoothGating();

 private:
  // Parameters both a poll and a remote read show the same way.
  void ApplyCalibration(const paramDUT& params);
  void ApplySensorState(const paramDUT& params);
  void ApplyOutputSettings(const paramDUT& params);
  void ShowFirmware(const std::string& text, int firmwareLevel);
  void ShowSerialNumber(std::uint32_t serialNumber);
  void ApplyCapabilities(const paramDUT& params);
  void ApplyStatus(const paramDUT& params, const TContactDut& dut);
  void ShowStatusWord(std::uint32_t status);
  // `sensorVerdict`: from the status bits, whose "not stable" is red; the history rule keeps the colour.
  void ShowStability(bool stable, bool sensorVerdict);
  void ApplyOutputValue(const paramDUT& params, const TContactDut& dut);
  void ShowOutputValue(std::uint16_t value, bool frequencyOutput);

  TFormMain& form_;
  std::uint32_t capabilities_ = 0;  // of the sensor last reported; 0: none, or no Bluetooth
};
