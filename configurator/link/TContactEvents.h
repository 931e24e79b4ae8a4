#pragma once
// What the contact thread tells its driver (the main window, pemuctl, a test). Every method is called on the
// contact thread; the window's implementation runs each on the GUI thread and blocks until it has run, the
// tool's and the tests' run inline. Inside a callback the driver may read the thread's Params and LinkState
// freely: the thread waits. Defaults do nothing, so a driver overrides only what it shows.

#include "paramDUT.h"

#include <QString>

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

  // Tare table.

  // Event log.

  // Firmware update.

  // Automatic taring.

  // Last call of the thread body, after which the thread touches nothing of the driver's. It must not block on
  // the driver's thread nor destroy the TContactDut (queue that instead).
  virtual void LinkEnded() {}
};
