#pragma once
// What a sensor offers, by its firmware level (major * 100 + minor, as in TFirmwareVersion::number) and by the
// capability bits of parameter 21. The read lists (the window's and pemuctl's alike) and the window's gating ask
// here.

#include <cstdint>
#include <string_view>

// Capabilities (parameter 21) bits the program looks at.
constexpr std::uint32_t CapBluetooth = 1u << 0;
constexpr std::uint32_t CapAnalogOutputMask = 0xC0u;  // bits 6 and 7: 0 = RS-485 with frequency output
constexpr std::uint32_t CapAnalog5V = 0x40u;
constexpr std::uint32_t CapAnalog10V = 0x80u;
constexpr std::uint32_t CapNoInclinometer = 1u << 8;
constexpr std::uint32_t CapTemperature = 1u << 9;  // a temperature reading without the inclinometer
constexpr std::uint32_t CapDryWet = 1u << 10;

// FirmwareLevel before any sensor has reported its firmware text: every gated feature stays available.
constexpr int DefaultFirmwareLevel = 200;

// major * 100 + minor from a firmware text "PEMU-<major>.<minor>"; previousLevel when the text does not scan so or
// a number is outside 0-99.
int FirmwareLevelFromText(std::string_view text, int previousLevel);

// The status word (parameter 13) bits in which a sensor from FeatureLevel::StatusStability on reports a stable
// level.
constexpr std::uint32_t StatusStableBits = (1u << 4) | (1u << 5);

// The first firmware level with each feature. A window control gated by a feature carries its level as its tag.
namespace FeatureLevel {
constexpr int OutputSignalType = 128;  // the frequency output's signal type
constexpr int OutputRange = 136;       // a level range: one of two codes (parameter 35) below FreeLevelRange
constexpr int AutoTare = 136;          // automatic taring
constexpr int AutoIssue = 150;         // automatic output (parameter 41)
constexpr int BtIdent = 152;           // the Bluetooth identifier (parameter 44)
constexpr int DryWetTank = 152;        // dry and wet tank values (parameters 42, 43)
constexpr int StatusStability = 154;   // the sensor reports stability in status bits 4 and 5
constexpr int FreeLevelRange = 155;    // any level range (parameter 46); the range code is gone
constexpr int MonitorLink = 155;       // the monitor link's PIN and flags (parameters 47, 48)
}  // namespace FeatureLevel

constexpr bool HasBluetooth(std::uint32_t capabilities) { return (capabilities & CapBluetooth) != 0; }
constexpr bool HasAnalogOutput(std::uint32_t capabilities) { return (capabilities & CapAnalogOutputMask) != 0; }
constexpr bool HasInclinometer(std::uint32_t capabilities) { return (capabilities & CapNoInclinometer) == 0; }
constexpr bool HasDryWet(std::uint32_t capabilities) { return (capabilities & CapDryWet) != 0; }

constexpr bool HasOutputRangeCode(int level) {
  return level >= FeatureLevel::OutputRange && level < FeatureLevel::FreeLevelRange;
}
constexpr bool HasAutoTare(int level) { return level >= FeatureLevel::AutoTare; }
constexpr bool HasAutoIssue(int level) { return level >= FeatureLevel::AutoIssue; }
constexpr bool HasBtIdent(int level, std::uint32_t capabilities) {
  return level >= FeatureLevel::BtIdent && HasBluetooth(capabilities);
}
constexpr bool HasDryWetTank(int level, std::uint32_t capabilities) {
  return level >= FeatureLevel::DryWetTank && HasDryWet(capabilities);
}
// Otherwise the program judges stability itself from the last primary-data values.
constexpr bool ReportsStability(int level) { return level >= FeatureLevel::StatusStability; }
constexpr bool HasFreeLevelRange(int level) { return level >= FeatureLevel::FreeLevelRange; }
constexpr bool HasMonitorLink(int level) { return level >= FeatureLevel::MonitorLink; }
