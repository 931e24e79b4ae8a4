#pragma once
// The settings write: the parameter list of command 244 built from the record (ParamDUTWrite.h), and the check of
// the sensor's echo. The remote configuration builds and checks the same list.
// Qt-free: the simulator, the fuzzers and the remote configuration link this too.

#include "FrameCodec.h"
#include "SensorParamIds.h"
#include "ParamDUTWrite.h"
#include "paramDUT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The order in which the write list carries its records; the new password always goes first.
constexpr std::array<std::uint8_t, 24> WriteOrder = {
    ParamId::Password,    ParamId::Address,    ParamId::ThermoComp,  ParamId::Bluetooth,   ParamId::Protocol,
    ParamId::OutputRange, ParamId::FreqMode,   ParamId::BaudRate,    ParamId::DryTank,     ParamId::WetTank,
    ParamId::FullTank,    ParamId::EmptyTank,  ParamId::AverageTime, ParamId::AverageType, ParamId::OutputFormat,
    ParamId::FreqFull,    ParamId::FreqEmpty,  ParamId::AnalogEmpty, ParamId::AnalogFull,  ParamId::AutoIssue,
    ParamId::BtIdent,     ParamId::LevelRange, ParamId::Pin,         ParamId::MonitorFlags};

// The longest write list, every bit set.
constexpr std::size_t MaxWriteListBytes = [] {
  std::size_t total = 0;
  for (std::uint8_t id : WriteOrder) total += ParamRecordLength(id);
  return total;
}();

// Converts UTF-8 text to Windows-1251 into a fixed field: cut at the field's size, zero-padded.
void FillTextField(std::span<std::uint8_t> field, std::string_view utf8);

// Writes the records of every bit of record.Mask, in WriteOrder, into `out`; returns the byte count. Bits of ids
// outside WriteOrder are not written. When the list does not fit into `out`, nothing is written and 0 is returned.
std::size_t BuildWriteList(const ParamDUTWrite& record, std::span<std::uint8_t> out);

// What the contact thread does with an echo beyond the mask; the remote configuration checks without one.
class TWriteEchoThread {
 public:
  virtual ~TWriteEchoThread() = default;
  // An echoed parameter 3 or 4, whether or not it matched the written value.
  virtual void SetFullPoint(double value) = 0;
  virtual void SetEmptyPoint(double value) = 0;
  // An echoed parameter 18 equal to the requested NewPassword: make the stored pending password the sensor's
  // password file, make it CurrentPassword, set PasswordAccepted, in that order.
  virtual void AcceptNewPassword(const TPassword& newPassword) = 0;
};

// Walks the sensor's echo of a write and clears the Mask bit of every parameter it confirms; true when Mask ends
// up zero. The walk ends at an id that a write does not echo, and before a record that runs past `length`;
// unconfirmed bits stay set. `thread` may be null (no contact thread: no side effects).
bool CheckWriteEcho(const std::uint8_t* reply, std::size_t length, ParamDUTWrite& record, TWriteEchoThread* thread);
