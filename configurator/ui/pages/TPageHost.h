#pragma once
// What a page may ask of the main window: the gate to post to the link, hints and status texts, and the strip's
// sensor texts. Pages never touch a port or the contact thread; they post messages through the gate and the
// window routes the thread's callbacks back to them.

#include "TDutMessage.h"

#include <QString>

#include <array>
#include <cstdint>
#include <utility>

class QWidget;

// What an action needs before its message may go to the sensor; an open link always.
enum TPostNeeds : unsigned {
  PostNeedsLink = 0,
  // On a serial link the address typed into the address box goes to the thread first.
  PostNeedsAddress = 1u << 0,
  // A confirmed password, or one the user types for this same link.
  PostNeedsPassword = 1u << 1,
};

// The open link as pages read it, by value; the defaults while no link is open.
struct TLinkFacts {
  bool Open = false;
  bool Connected = false;  // a sensor answers at the address in use
  bool AutoTareActive = false;
  std::uint8_t Address = 255;  // the address in use (255: none yet)
  double AnalogRange = 0;      // volts at full scale of an analog output
  QString DefaultPassword;     // the password the link tries when no other is known
};

// Roll, pitch and the three raw inclinometer values, handed from the live display to the calibration.
struct TInclinometerReadings {
  int Roll = 0;
  int Pitch = 0;
  std::array<std::int16_t, 3> Values{};
};

class TPageHost {
 public:
  virtual ~TPageHost() = default;

  virtual TLinkFacts LinkFacts() const = 0;
  // The gate, in one call: an open link, then what `needs` asks (TPostNeeds), then `message` is posted. False, and
  // nothing posted, when any step refuses: no link, a balloon at the address box (not 1-254), the password prompt
  // cancelled, or the link gone while the prompt was open.
  bool PostGated(TDutMessage message, unsigned needs) {
    if (!LinkReady(needs)) return false;
    if ((needs & PostNeedsPassword) != 0 && !AskPassword()) return false;
    return Post(std::move(message));
  }
  // The gate's steps, for an action with work of its own between them: an open link and, with PostNeedsAddress,
  // the typed address handed over...
  bool LinkReady(unsigned needs) {
    return LinkFacts().Open && ((needs & PostNeedsAddress) == 0 || PostTypedAddress());
  }
  // ...then a password the link holds or the user typed for this same link (false: give up; the link may be gone)...
  virtual bool AskPassword() = 0;
  // ...then the message, to the link open now; false, and the message dropped, when none is.
  virtual bool Post(TDutMessage message) = 0;

  // A validation message in a balloon at `control` (its page comes to the front).
  virtual void ShowErrorHint(const QString& text, QWidget* control) = 0;
  virtual void SetStatusText(const QString& text) = 0;
  virtual QString StatusText() const = 0;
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

 protected:
  // On a serial link, the address typed into the address box goes to the thread when it differs from the one in
  // use. False without a link, or after a balloon at the box.
  virtual bool PostTypedAddress() = 0;
};
