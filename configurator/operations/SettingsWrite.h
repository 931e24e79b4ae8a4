#pragma once
// The settings write: the record the window hands to the contact thread, the parameter list of command 244 built
// from it, and the check of the sensor's echo. The remote configuration builds and checks the same list.
// Qt-free: the simulator, the fuzzers and the remote configuration link this too.

#include "FrameCodec.h"
#include "SensorParamIds.h"
#include "paramDUT.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Whoever fills it sets Mask to exactly the bits of the parameters it filled. Address is always filled: the
// thread compares it with its CurrentAddress, so a creator that keeps the address puts CurrentAddress there.
// Text fields hold Windows-1251 bytes (see FillTextField).
struct ParamDUTWrite {
  std::uint8_t Address = 0;               // 0
  std::uint8_t Protocol = 0;              // 1
  std::uint32_t BaudRate = 0;             // 2
  std::uint32_t FullTank = 0;             // 3
  std::uint32_t EmptyTank = 0;            // 4
  std::uint16_t AverageTime = 0;          // 5
  std::uint8_t AverageType = 0;           // 14
  std::uint16_t FreqFull = 0;             // 16
  std::uint16_t FreqEmpty = 0;            // 17
  TPassword NewPassword{};                // 18, 8 bytes, no terminator
  std::uint8_t ThermoComp = 0;            // 24
  std::uint8_t Bluetooth = 0;             // 23
  std::uint8_t OutputFormat = 0;          // 26
  std::uint8_t FreqMode = 0;              // 34
  std::uint8_t OutputRange = 0;           // 35
  std::uint64_t Mask = 0;                 // bit n: parameter n is to be written; the echo check clears bits
  std::uint16_t AnalogFull = 0;           // 39
  std::uint16_t AnalogEmpty = 0;          // 40
  std::uint8_t AutoIssueMode = 0;         // 41, top 8 bits
  std::uint32_t AutoIssueInterval = 0;    // 41, low 24 bits
  std::uint32_t DryTank = 0;              // 42
  std::uint32_t WetTank = 0;              // 43
  std::array<std::uint8_t, 8> BtIdent{};  // 44, the first 7 bytes are sent
  std::uint16_t LevelFull = 0;            // 46, first value
  std::uint16_t LevelEmpty = 0;           // 46, second value
  std::uint8_t PinEnabled = 0;            // 48 bit 0; any non-zero value counts as 1
  std::array<std::uint8_t, 4> Pin{};      // 47
  std::uint8_t OldFormat = 0;             // 48 bit 1; any non-zero value counts as 1
};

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
