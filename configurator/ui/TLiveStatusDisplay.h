#pragma once
// The live display: what a decoded reply shows in the main window, in a fixed order, and the idle look of a
// window without a sensor. Runs on the GUI thread inside the contact thread's callbacks, so it reads the thread's
// state without locks.

#include "TPageHost.h"
#include "paramDUT.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class TAutoTarePage;
class TContactDut;
class TRidaPage;
class TServicePage;

// What the live display asks of the window beyond its controls: the firmware level the controls are gated by, and
// the inclinometer readings it hands over to the calibration.
class TLiveDisplayHost {
 public:
  virtual ~TLiveDisplayHost() = default;
  virtual int FirmwareLevel() const = 0;
  // The connected sensor's level (major * 100 + minor): the window's gating follows it at once.
  virtual void ApplyFirmwareLevel(int level) = 0;
  virtual TInclinometerReadings InclinometerReadings() const = 0;
  virtual void SetInclinometerReadings(const TInclinometerReadings& readings) = 0;
};

// What the live display writes to: the strip's sensor panels and address box, and the three pages that show a reply.
struct TLiveDisplayControls {
  QLabel* SerialNumber = nullptr;
  QLabel* Firmware = nullptr;
  QLabel* ErrorCode = nullptr;
  QLabel* LevelPercent = nullptr;
  QComboBox* Address = nullptr;
  TRidaPage* Rida = nullptr;
  TAutoTarePage* AutoTare = nullptr;
  TServicePage* Service = nullptr;
};

class TLiveStatusDisplay {
  Q_DECLARE_TR_FUNCTIONS(TLiveStatusDisplay)

 public:
  TLiveStatusDisplay(TLiveDisplayHost& host, TLiveDisplayControls controls) : host_(host), controls_(controls) {}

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
  void ApplySensorState(const paramDUT& params);
  void ShowFirmware(const std::string& text, int firmwareLevel);
  void ShowSerialNumber(std::uint32_t serialNumber);
  void ApplyStatus(const paramDUT& params, const TContactDut& dut);
  void ShowStatusWord(std::uint32_t status);
  void ApplyOutputValue(const paramDUT& params, const TContactDut& dut);
  // The text shown, for the taring grid's copy of it.
  QString ShowOutputValue(std::uint16_t value, bool frequencyOutput);

  TLiveDisplayHost& host_;
  TLiveDisplayControls controls_;
  std::uint32_t capabilities_ = 0;  // of the sensor last reported; 0: none, or no Bluetooth
};
