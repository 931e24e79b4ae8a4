#pragma once
// The settings write record: what the window, pemuctl and the remote configuration hand to the writers.

#include "SensorPassword.h"

#include <array>
#include <cstdint>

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
