#pragma once
// The decoded parameters of one sensor and the decoder of parameter records (id byte, then a little-endian value
// of a fixed width per id). Replies to 251 and 245, write echoes and remote replies all use these records.
// Qt-free: the simulator, the fuzzers and the remote configuration link this too.

#include "AutoTareSettingsRecord.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Ids 0 to 48; some ids in between are not in the table (see ParamRecordLength).
constexpr unsigned ParamIdCount = 49;

// Presence and change masks: bit n stands for parameter n (ids 32 to 48 in the high half).
constexpr std::uint64_t ParamBit(unsigned id) { return id < 64 ? std::uint64_t{1} << id : 0; }

// Record length in bytes by id, id byte included; 0 marks an id outside the table (6, 19, 27, 28, 33).
// The decoder, the write list and the echo check all walk records by this one table.
constexpr std::array<std::uint8_t, ParamIdCount> ParamRecordLengths = {
    2, 2,  5, 5, 5, 3, 0,  2, 5, 3,  // 0-9
    5, 17, 5, 5, 2, 7, 3,  3, 9, 0,  // 10-19
    5, 5,  5, 2, 2, 7, 2,  0, 0, 5,  // 20-29
    3, 3,  3, 0, 2, 2, 34, 5, 5, 3,  // 30-39
    3, 5,  5, 5, 8, 5, 5,  5, 2,     // 40-48
};

// 0 for an id outside the table, above 48 included.
constexpr std::size_t ParamRecordLength(std::uint8_t id) { return id < ParamIdCount ? ParamRecordLengths[id] : 0; }

// Value widths of the text fields; a text ends at the first zero byte inside its field.
constexpr std::size_t FirmwareTextBytes = 16;
constexpr std::size_t PasswordTextBytes = 8;
constexpr std::size_t BtIdentBytes = 7;
constexpr std::size_t PinBytes = 4;

// Status (parameter 13) bits the program looks at.
constexpr std::uint32_t StatusBootLoader = 1u << 0;
constexpr std::uint32_t StatusAutoTareRunning = 1u << 1;
constexpr std::uint32_t StatusAutoTareTableReady = 1u << 2;
constexpr std::uint32_t StatusAutoTarePaused = 1u << 3;

// Zero-initialised, as a new link starts. Texts are UTF-8 (the sensor sends Windows-1251).
struct paramDUT {
  std::uint64_t Present = 0;  // bit n: parameter n decoded since the window last showed the record
  bool BootMode = false;      // copy of Status bit 0, refreshed with every parameter 13

  std::uint8_t Address = 0;                                            // 0
  std::uint8_t Protocol = 0;                                           // 1: 0 LLS, 1 ModBus
  std::uint32_t BaudRate = 0;                                          // 2
  std::uint32_t FullTank = 0;                                          // 3, primary-data units
  std::uint32_t EmptyTank = 0;                                         // 4
  std::uint16_t AverageTime = 0;                                       // 5, seconds
  std::int8_t Temperature = 0;                                         // 7, degrees Celsius
  std::uint32_t PrimaryData = 0;                                       // 8
  std::uint16_t Level = 0;                                             // 9, level units
  std::uint32_t HardwareType = 0;                                      // 10
  std::string FirmwareText;                                            // 11, e.g. "PEMU-1.55"
  std::uint32_t SerialNumber = 0;                                      // 12
  std::uint32_t Status = 0;                                            // 13
  std::uint8_t AverageType = 0;                                        // 14
  std::array<std::uint16_t, 3> Param15{};                              // 15, kept but not interpreted
  std::uint16_t FreqFull = 0;                                          // 16, Hz
  std::uint16_t FreqEmpty = 0;                                         // 17, Hz
  std::string Password;                                                // 18
  std::uint32_t Param20 = 0;                                           // 20, kept but not interpreted
  std::uint32_t Capabilities = 0;                                      // 21
  std::uint32_t LevelRaw = 0;                                          // 22, primary-data units
  std::uint8_t Bluetooth = 0;                                          // 23, non-zero: on
  std::uint8_t ThermoComp = 0;                                         // 24
  std::array<std::int16_t, 3> InclValues{};                            // 25
  std::uint8_t OutputFormat = 0;                                       // 26
  std::uint32_t PulseCount = 0;                                        // 29
  std::int16_t Roll = 0;                                               // 30, degrees
  std::int16_t Pitch = 0;                                              // 31, degrees
  std::uint16_t OutputValue = 0;                                       // 32, Hz or hundredths of a volt
  std::uint8_t FreqMode = 0;                                           // 34
  std::uint8_t OutputRange = 0;                                        // 35: 1 = 0..1023, 0 = 0..4095
  std::array<std::uint8_t, AutoTareSettingsBytes> AutoTareSettings{};  // 36, the raw block
  std::uint8_t AutoTarePoints = 0;                                     // 37, value byte 1
  bool PumpOn = false;                                                 // 37, value byte 2 equal to 1
  std::uint32_t FlowValue = 0;                                         // 38
  std::uint16_t AnalogFull = 0;                                        // 39, millivolts
  std::uint16_t AnalogEmpty = 0;                                       // 40, millivolts
  std::uint8_t AutoIssueMode = 0;                                      // 41, top 8 bits: 0 off, 1 HEX, 2 ASCII
  std::uint32_t AutoIssueInterval = 0;                                 // 41, low 24 bits, seconds
  std::uint32_t DryTank = 0;                                           // 42
  std::uint32_t WetTank = 0;                                           // 43
  std::string BtIdent;                                                 // 44
  std::uint32_t DryWetValue = 0;                                       // 45
  std::uint16_t LevelFull = 0;                                         // 46, first value
  std::uint16_t LevelEmpty = 0;                                        // 46, second value
  std::string Pin;                                                     // 47
  bool PinEnabled = false;                                             // 48, bit 0
  bool OldFormat = false;                                              // 48, bit 1

  bool Has(unsigned id) const { return (Present & ParamBit(id)) != 0; }
};

// Floating copies of FullTank and EmptyTank for the level percentage; the contact thread owns one.
struct TLevelPoints {
  double FullPoint = 0;
  double EmptyPoint = 0;
};

// Decodes a reply data part into `params`: each record's field is stored and its presence bit set, unless its value
// fails the range check of its id (then field and bit stay as they were). Decoding stops at an id outside the
// table and before a last record that runs past `length`. Parameters 3 and 4 also go into `points` when given,
// whichever record is decoded. Always true: any reply with data counts as decoded.
bool DecodeParams(const std::uint8_t* data, std::size_t length, paramDUT& params, TLevelPoints* points = nullptr);
