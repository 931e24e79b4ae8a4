#include "MonitorLinkOperations.h"

#include "SensorParamIds.h"
#include "TOperationTable.h"

#include <algorithm>
#include <cstddef>

bool IsPinText(std::string_view utf8) {
  return std::all_of(utf8.begin(), utf8.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

TMonitorLinkError BuildMonitorLinkWrite(std::uint8_t currentAddress, bool pinEnabled, std::string_view pinUtf8,
                                        bool oldFormat, ParamDUTWrite& record) {
  ParamDUTWrite built;
  built.Address = currentAddress;
  built.OldFormat = oldFormat ? 1 : 0;
  built.PinEnabled = pinEnabled ? 1 : 0;
  built.Mask = ParamBit(ParamId::MonitorFlags);
  if (pinEnabled) {
    // Counted in characters, as the user typed them; a Cyrillic letter is two UTF-8 bytes.
    const auto characters = std::count_if(pinUtf8.begin(), pinUtf8.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    if (characters != static_cast<std::ptrdiff_t>(PinBytes)) return MonitorLinkPinLength;
    if (!IsPinText(pinUtf8)) return MonitorLinkPinChars;
    // Letters and digits are one byte each, so the text is exactly PinBytes long here; a fixed count also keeps
    // g++ 12 at -O3 from taking the copy for an overflow of the PIN.
    std::copy_n(pinUtf8.begin(), PinBytes, built.Pin.begin());
    built.Mask |= ParamBit(ParamId::Pin);
  }
  record = built;
  return MonitorLinkOk;
}

void RegisterMonitorLinkOperations(TOperationTable& table) { (void)table; }
