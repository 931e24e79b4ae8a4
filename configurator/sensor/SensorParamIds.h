#pragma once
// The sensor's parameter ids by name, as records, read lists, write masks and the remote frames carry them.
// Named after the paramDUT field they fill; an id whose record holds several values is named for the whole.

#include <cstdint>

namespace ParamId {
constexpr std::uint8_t Address = 0;
constexpr std::uint8_t Protocol = 1;
constexpr std::uint8_t BaudRate = 2;
constexpr std::uint8_t FullTank = 3;
constexpr std::uint8_t EmptyTank = 4;
constexpr std::uint8_t AverageTime = 5;
// Flags: the settings read asks for them and the event log names their changes, but no record decoder knows
// them, so a reply that carries them ends the decode there.
constexpr std::uint8_t Flags = 6;
constexpr std::uint8_t Temperature = 7;
constexpr std::uint8_t PrimaryData = 8;
constexpr std::uint8_t Level = 9;
constexpr std::uint8_t HardwareType = 10;
constexpr std::uint8_t FirmwareText = 11;
constexpr std::uint8_t SerialNumber = 12;
constexpr std::uint8_t Status = 13;
constexpr std::uint8_t AverageType = 14;
constexpr std::uint8_t Param15 = 15;  // kept, not interpreted
constexpr std::uint8_t FreqFull = 16;
constexpr std::uint8_t FreqEmpty = 17;
constexpr std::uint8_t Password = 18;
constexpr std::uint8_t Param20 = 20;  // kept, not interpreted
constexpr std::uint8_t Capabilities = 21;
constexpr std::uint8_t LevelRaw = 22;
constexpr std::uint8_t Bluetooth = 23;
constexpr std::uint8_t ThermoComp = 24;
constexpr std::uint8_t InclValues = 25;
constexpr std::uint8_t OutputFormat = 26;
constexpr std::uint8_t PulseCount = 29;
constexpr std::uint8_t Roll = 30;
constexpr std::uint8_t Pitch = 31;
constexpr std::uint8_t OutputValue = 32;
constexpr std::uint8_t InclinometerZero = 33;  // written only: the roll and pitch zero
constexpr std::uint8_t FreqMode = 34;
constexpr std::uint8_t OutputRange = 35;
constexpr std::uint8_t AutoTareSettings = 36;
constexpr std::uint8_t AutoTareState = 37;  // read: points recorded and pump; written: the taring command
constexpr std::uint8_t FlowValue = 38;
constexpr std::uint8_t AnalogFull = 39;
constexpr std::uint8_t AnalogEmpty = 40;
constexpr std::uint8_t AutoIssue = 41;  // mode and interval
constexpr std::uint8_t DryTank = 42;
constexpr std::uint8_t WetTank = 43;
constexpr std::uint8_t BtIdent = 44;
constexpr std::uint8_t DryWetValue = 45;
constexpr std::uint8_t LevelRange = 46;  // LevelFull and LevelEmpty
constexpr std::uint8_t Pin = 47;
constexpr std::uint8_t MonitorFlags = 48;  // PinEnabled and OldFormat
}  // namespace ParamId
