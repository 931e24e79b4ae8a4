#pragma once
// The "PEMU Monitor" link settings: a settings write of parameters 47 and 48, built here for the window and
// pemuctl alike; the contact thread writes and checks it as any settings write.

#include "SettingsWrite.h"

#include <cstdint>
#include <string_view>

struct TOperationTable;

// Why a monitor-link write cannot be built; the texts are the window's hints.
enum TMonitorLinkError : int {
  MonitorLinkOk = 0,
  MonitorLinkPinLength,  // "pin-код должен быть 4 символа"
  MonitorLinkPinChars,   // "недопустимые символы в pin-коде"
};

// True when every character is a digit 0-9 or a Latin letter A-Z, a-z (UTF-8 in, so any other letter fails).
bool IsPinText(std::string_view utf8);

// Fills `record` for the address `currentAddress`: parameter 48 always, 47 with `pin` when the PIN is required.
// The PIN is checked only then; on an error the record is left as it was.
TMonitorLinkError BuildMonitorLinkWrite(std::uint8_t currentAddress, bool pinEnabled, std::string_view pinUtf8,
                                        bool oldFormat, ParamDUTWrite& record);

// Nothing of its own on the thread: the write is WM_DUT_WRITE_SETTINGS.
void RegisterMonitorLinkOperations(TOperationTable& table);
