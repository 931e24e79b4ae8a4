/*
 * Walks a reply's data part record by record. DecodeParams finds each record's length from its id
 * and passes the value bytes to StoreParam, which range-checks some ids and fills the matching
 * paramDUT field. The presence bit is set only when StoreParam accepts the record.
 */
#include "paramDUT.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "SensorParamIds.h"

#include <algorithm>
#include <string_view>

namespace {

// A text field ends at its first zero byte or at its end.
std::string GetText(const std::uint8_t* at, std::size_t fieldBytes) {
  // When no zero byte is present, std::find returns the field's end, so a full field without a
  // terminator is taken whole.
  const std::uint8_t* end = std::find(at, at + fieldBytes, std::uint8_t{0});
  return FromCp1251(std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at)));
}

// Both bounds are inclusive: the baud check accepts both 1 and 115200.
constexpr bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
  return value >= low && value <= high;
}

// Stores one record whose value (at `value`, of the table's width for `id`) is fully present.
// Returns false when the range check drops the value.
bool StoreParam(std::uint8_t id, const std::uint8_t* value, paramDUT& params, TLevelPoints* points) {
  switch (id) {
    case ParamId::Address: params.Address = value[0]; break;
    case ParamId::Protocol:
      // The check comes before the store, so a rejected value leaves the previous field untouched.
      if (!InRange(value[0], 0, 1)) return false;
      params.Protocol = value[0];
      break;
    case ParamId::BaudRate:
      if (!InRange(GetU32(value), 1, 115200)) return false;
      params.BaudRate = GetU32(value);
      break;
    case ParamId::FullTank:
      params.FullTank = GetU32(value);
      // The points get the same value as a double each time a FullTank record is stored, whether
      // it comes from a read or a write echo.
      if (points) points->FullPoint = params.FullTank;
      break;
    case ParamId::EmptyTank:
      params.EmptyTank = GetU32(value);
      if (points) points->EmptyPoint = params.EmptyTank;
      break;
    case ParamId::AverageTime:
      if (!InRange(GetU16(value), 1, 199)) return false;
      params.AverageTime = GetU16(value);
      break;
    // The byte is read as signed, so 0xF6 gives -10 degrees.
    case ParamId::Temperature: params.Temperature = static_cast<std::int8_t>(value[0]); break;
    case ParamId::PrimaryData: params.PrimaryData = GetU32(value); break;
    case ParamId::Level: params.Level = GetU16(value); break;
    case ParamId::HardwareType: params.HardwareType = GetU32(value); break;
    case ParamId::FirmwareText: params.FirmwareText = GetText(value, FirmwareTextBytes); break;
    case ParamId::SerialNumber: params.SerialNumber = GetU32(value); break;
    case ParamId::Status:
      params.Status = GetU32(value);
      // BootMode is recomputed from every status record, so it goes back to false once the bit
      // clears.
      params.BootMode = (params.Status & StatusBootLoader) != 0;
      break;
    case ParamId::AverageType:
      if (!InRange(value[0], 0, 1)) return false;
      params.AverageType = value[0];
      break;
    case ParamId::Param15:
      // A record length of 7 is the id byte plus three 16-bit values, at value offsets 0, 2 and 4.
      for (std::size_t i = 0; i < params.Param15.size(); ++i) params.Param15[i] = GetU16(value + 2 * i);
      break;
    case ParamId::FreqFull:
      if (!InRange(GetU16(value), 100, 3000)) return false;
      params.FreqFull = GetU16(value);
      break;
    case ParamId::FreqEmpty:
      if (!InRange(GetU16(value), 100, 3000)) return false;
      params.FreqEmpty = GetU16(value);
      break;
    case ParamId::Password: params.Password = GetText(value, PasswordTextBytes); break;
    case ParamId::Param20: params.Param20 = GetU32(value); break;
    case ParamId::Capabilities: params.Capabilities = GetU32(value); break;
    case ParamId::LevelRaw: params.LevelRaw = GetU32(value); break;
    case ParamId::Bluetooth: params.Bluetooth = value[0]; break;
    case ParamId::ThermoComp: params.ThermoComp = value[0]; break;
    case ParamId::InclValues:
      for (std::size_t i = 0; i < params.InclValues.size(); ++i) params.InclValues[i] = GetS16(value + 2 * i);
      break;
    case ParamId::OutputFormat: params.OutputFormat = value[0]; break;
    case ParamId::PulseCount: params.PulseCount = GetU32(value); break;
    case ParamId::Roll: params.Roll = GetS16(value); break;
    case ParamId::Pitch: params.Pitch = GetS16(value); break;
    case ParamId::OutputValue: params.OutputValue = GetU16(value); break;
    case ParamId::FreqMode: params.FreqMode = value[0]; break;
    case ParamId::OutputRange:
      if (!InRange(value[0], 0, 1)) return false;
      params.OutputRange = value[0];
      break;
    case ParamId::AutoTareSettings: std::copy_n(value, AutoTareSettingsBytes, params.AutoTareSettings.begin()); break;
    case ParamId::AutoTareState:
      // Value byte 0 is not stored. The points count is byte 1, and the pump counts as on only
      // when byte 2 is exactly 1.
      params.AutoTarePoints = value[1];
      params.PumpOn = value[2] == 1;
      break;
    case ParamId::FlowValue: params.FlowValue = GetU32(value); break;
    case ParamId::AnalogFull:
      if (!InRange(GetU16(value), 0, 10000)) return false;
      params.AnalogFull = GetU16(value);
      break;
    case ParamId::AnalogEmpty:
      if (!InRange(GetU16(value), 0, 10000)) return false;
      params.AnalogEmpty = GetU16(value);
      break;
    case ParamId::AutoIssue:
      // Example: the value 0x0200003C gives mode 2 and an interval of 60.
      params.AutoIssueMode = static_cast<std::uint8_t>(GetU32(value) >> 24);
      params.AutoIssueInterval = GetU32(value) & 0x00FFFFFFu;
      break;
    case ParamId::DryTank: params.DryTank = GetU32(value); break;
    case ParamId::WetTank: params.WetTank = GetU32(value); break;
    case ParamId::BtIdent: params.BtIdent = GetText(value, BtIdentBytes); break;
    case ParamId::DryWetValue: params.DryWetValue = GetU32(value); break;
    case ParamId::LevelRange:
      // A record length of 5 holds two 16-bit values: the full level at offset 0 and the empty
      // level at offset 2.
      params.LevelFull = GetU16(value);
      params.LevelEmpty = GetU16(value + 2);
      break;
    case ParamId::Pin: params.Pin = GetText(value, PinBytes); break;
    case ParamId::MonitorFlags:
      // Example: a byte of 0x03 sets both flags, and any other bits are ignored.
      params.PinEnabled = (value[0] & 0x01) != 0;
      params.OldFormat = (value[0] & 0x02) != 0;
      break;
    default: return false;  // not reached: the caller stops at ids outside the table
  }
  return true;
}

}  // namespace

bool DecodeParams(const std::uint8_t* data, std::size_t length, paramDUT& params, TLevelPoints* points) {
  std::size_t pos = 0;
  // A null data pointer decodes nothing, and the result is still true.
  while (data && pos < length) {
    const std::uint8_t id = data[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    // An unknown id leaves no way to find the next record; a cut last record is not trusted.
    if (recordLength == 0 || recordLength > length - pos) break;
    // The value starts after the id byte. A rejected value still advances pos, so the records
    // after it are still decoded.
    if (StoreParam(id, data + pos + 1, params, points)) params.Present |= ParamBit(id);
    pos += recordLength;
  }
  return true;
}
