/*
 * Encodes a simulated sensor's parameter records from a paramDUT. AppendParamRecord sizes and
 * zero-fills the record from ParamRecordLength and writes the id. PutValue then writes the value
 * after the id in the width its case uses. PasswordField reuses the text encoder for the bare
 * password field.
 */
#include "SimParamRecords.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "SensorParamIds.h"

#include <algorithm>
#include <string>

namespace {

// The field is zero-filled by the caller; the text is cut to it.
void PutText(std::uint8_t* at, std::size_t fieldBytes, const std::string& utf8) {
  // Converts to Windows-1251 and copies at most the field's length without writing a terminator. A
  // text that fills the field has no zero after it, and a shorter one relies on the caller's zero
  // fill.
  const std::string bytes = ToCp1251(utf8);
  std::copy_n(bytes.begin(), std::min(bytes.size(), fieldBytes), at);
}

// Writes only the value bytes that follow the id byte. Fields cast to an unsigned width keep their
// bit pattern, so a Roll of -5 would go out as 0xFFFB. Ids that have a record length but no case
// here keep the zero fill.
void PutValue(std::uint8_t id, const paramDUT& values, std::uint8_t* value) {
  switch (id) {
    case ParamId::Address: value[0] = values.Address; break;
    case ParamId::Protocol: value[0] = values.Protocol; break;
    case ParamId::BaudRate: PutU32(value, values.BaudRate); break;
    case ParamId::FullTank: PutU32(value, values.FullTank); break;
    case ParamId::EmptyTank: PutU32(value, values.EmptyTank); break;
    case ParamId::AverageTime: PutU16(value, values.AverageTime); break;
    case ParamId::Temperature: value[0] = static_cast<std::uint8_t>(values.Temperature); break;
    case ParamId::PrimaryData: PutU32(value, values.PrimaryData); break;
    case ParamId::Level: PutU16(value, values.Level); break;
    case ParamId::HardwareType: PutU32(value, values.HardwareType); break;
    case ParamId::FirmwareText: PutText(value, FirmwareTextBytes, values.FirmwareText); break;
    case ParamId::SerialNumber: PutU32(value, values.SerialNumber); break;
    case ParamId::Status: PutU32(value, values.Status); break;
    case ParamId::AverageType: value[0] = values.AverageType; break;
    case ParamId::Param15:
      for (int i = 0; i < 3; ++i) PutU16(value + 2 * i, values.Param15[static_cast<std::size_t>(i)]);
      break;
    case ParamId::FreqFull: PutU16(value, values.FreqFull); break;
    case ParamId::FreqEmpty: PutU16(value, values.FreqEmpty); break;
    case ParamId::Password: PutText(value, PasswordTextBytes, values.Password); break;
    case ParamId::Param20: PutU32(value, values.Param20); break;
    case ParamId::Capabilities: PutU32(value, values.Capabilities); break;
    case ParamId::LevelRaw: PutU32(value, values.LevelRaw); break;
    case ParamId::Bluetooth: value[0] = values.Bluetooth; break;
    case ParamId::ThermoComp: value[0] = values.ThermoComp; break;
    case ParamId::InclValues:
      for (int i = 0; i < 3; ++i)
        PutU16(value + 2 * i, static_cast<std::uint16_t>(values.InclValues[static_cast<std::size_t>(i)]));
      break;
    case ParamId::OutputFormat: value[0] = values.OutputFormat; break;
    case ParamId::PulseCount: PutU32(value, values.PulseCount); break;
    case ParamId::Roll: PutU16(value, static_cast<std::uint16_t>(values.Roll)); break;
    case ParamId::Pitch: PutU16(value, static_cast<std::uint16_t>(values.Pitch)); break;
    case ParamId::OutputValue: PutU16(value, values.OutputValue); break;
    case ParamId::FreqMode: value[0] = values.FreqMode; break;
    case ParamId::OutputRange: value[0] = values.OutputRange; break;
    case ParamId::AutoTareSettings:
      std::copy(values.AutoTareSettings.begin(), values.AutoTareSettings.end(), value);
      break;
    case ParamId::AutoTareState:
      // Byte 0 of this record stays zero; byte 1 is the point count and byte 2 the pump flag.
      value[1] = values.AutoTarePoints;
      value[2] = values.PumpOn ? 1 : 0;
      break;
    case ParamId::FlowValue: PutU32(value, values.FlowValue); break;
    case ParamId::AnalogFull: PutU16(value, values.AnalogFull); break;
    case ParamId::AnalogEmpty: PutU16(value, values.AnalogEmpty); break;
    case ParamId::AutoIssue:
      // Mode goes in the top byte and the interval in the low 24 bits, so mode 2 with interval 600
      // gives 0x02000258.
      PutU32(value,
             (static_cast<std::uint32_t>(values.AutoIssueMode) << 24) | (values.AutoIssueInterval & 0x00FFFFFFu));
      break;
    case ParamId::DryTank: PutU32(value, values.DryTank); break;
    case ParamId::WetTank: PutU32(value, values.WetTank); break;
    case ParamId::BtIdent: PutText(value, BtIdentBytes, values.BtIdent); break;
    case ParamId::DryWetValue: PutU32(value, values.DryWetValue); break;
    case ParamId::LevelRange:
      // Full level in the first two bytes, empty level in the next two.
      PutU16(value, values.LevelFull);
      PutU16(value + 2, values.LevelEmpty);
      break;
    case ParamId::Pin: PutText(value, PinBytes, values.Pin); break;
    case ParamId::MonitorFlags:
      // Bit 0 means the PIN is enabled; bit 1 means the old format.
      value[0] = static_cast<std::uint8_t>((values.PinEnabled ? 0x01 : 0) | (values.OldFormat ? 0x02 : 0));
      break;
    default: break;
  }
}

}  // namespace

bool AppendParamRecord(std::vector<std::uint8_t>& out, std::uint8_t id, const paramDUT& values) {
  // The length includes the id byte, since the value is written one byte after it. A length of 0
  // marks an unknown id, and `out` is then left untouched.
  const std::size_t recordLength = ParamRecordLength(id);
  if (recordLength == 0) return false;
  const std::size_t start = out.size();
  out.resize(start + recordLength, 0);
  out[start] = id;
  PutValue(id, values, out.data() + start + 1);
  return true;
}

TPassword PasswordField(const paramDUT& values) {
  // Value-initialised to zeros, which PutText relies on for padding.
  TPassword field{};
  PutText(field.data(), field.size(), values.Password);
  return field;
}
