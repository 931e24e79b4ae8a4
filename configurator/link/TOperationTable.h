#pragma once
// The sensor operations a contact thread can run, installed by its driver. The link itself knows only the
// search and the connection; everything a driver adds (settings, tare, log, firmware, ...) comes through here.
// A table belongs to one TContactDut: its handlers may keep per-link state in what they capture.

#include "TDutMessage.h"

#include <functional>
#include <map>

class TContactDut;

struct TOperationTable {
  // Runs on the contact thread; the message (and its payload) is freed after the call, whatever happened.
  using THandler = std::function<void(TContactDut& dut, TDutMessage& message)>;
  std::map<int, THandler> Handlers;
  // Runs on the contact thread after every poll step of a connected sensor, whatever its outcome.
  std::function<void(TContactDut& dut)> AfterPoll;
};
