#pragma once
// The driver's side of one contact thread, as the link controller needs it: the thread's last call hands the
// link's end back to the controller on its own thread; closing makes the other callbacks return at once.

#include "TContactEvents.h"

class TContactDut;
class TLinkController;

class TLinkEvents : public TContactEvents {
 public:
  // Controller's thread, before the thread starts: the link these callbacks report for.
  void Attach(TContactDut* dut, TLinkController* controller) {
    dut_ = dut;
    controller_ = controller;
  }

  // Controller's thread: from now on no callback reaches the driver; calls already waiting return at once.
  virtual void BeginClosing() = 0;
  // Controller's thread: runs the calls waiting for this object, so their contact thread can go on (and end).
  virtual void ReleaseWaitingCalls() = 0;

  // The thread's last call: it must not wait for the controller, which may be waiting for it.
  void LinkEnded() final;

 protected:
  TContactDut* Dut() const { return dut_; }

 private:
  TContactDut* dut_ = nullptr;
  TLinkController* controller_ = nullptr;
};
