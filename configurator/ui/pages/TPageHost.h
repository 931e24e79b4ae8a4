#pragma once
// What a page may ask of the main window: the link to post to, the password gate, hints and status texts, and
// the strip's sensor texts. Pages never touch a port; they post messages to the contact thread and the window
// routes the thread's callbacks back to them.

#include <QString>

#include <array>
#include <cstdint>

class QWidget;
class TContactDut;

// Roll, pitch and the three raw inclinometer values, handed from the live display to the calibration.
struct TInclinometerReadings {
  int Roll = 0;
  int Pitch = 0;
  std::array<std::int16_t, 3> Values{};
};

class TPageHost {
 public:
  virtual ~TPageHost() = default;

  // The running contact thread, or null while no link is open: check before every use.
  virtual TContactDut* CurrentDut() const = 0;
  // Before an exchange with the sensor: on a serial link, the address typed into the address box goes to the
  // thread when it differs from the one in use. False after a balloon at the box (not 1-254): give up.
  virtual bool PostTypedAddress() = 0;
  // True when the thread has a confirmed password or the user typed one for this same link; false: give up.
  virtual bool AskPassword() = 0;
  // A validation message in a balloon at `control` (its page comes to the front).
  virtual void ShowErrorHint(const QString& text, QWidget* control) = 0;
  virtual void SetStatusText(const QString& text) = 0;
  // The connected sensor's firmware as major * 100 + minor (200 before any report).
  virtual int FirmwareLevel() const = 0;
  // The strip's texts: the serial number panel ("--------" without a sensor), the firmware panel, the address box.
  virtual QString SerialNumberText() const = 0;
  virtual QString FirmwareText() const = 0;
  virtual QString AddressText() const = 0;
  // "PEMURida.ini" of this program.
  virtual QString SettingsPath() const = 0;
  // Under the window's inclinometer lock.
  virtual TInclinometerReadings InclinometerReadings() const = 0;
  // A firmware update runs: the window keeps other sensor actions away and asks before closing.
  virtual void SetFirmwareUpdateRunning(bool running) = 0;
};
