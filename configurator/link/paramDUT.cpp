/*
 * Decodes a parameter reply, which is a run of records: one id byte followed by a value whose
 * width ParamRecordLength gives for that id. DecodeParams walks the records in order, and
 * StoreParam writes each value into its paramDUT field after any range check. Each stored id sets
 * its bit in Present. A record that fails its check changes neither the field nor the bit. The
 * values from ids 3 and 4 are also copied into the optional TLevelPoints.
 */
#include "paramDUT.h"

#include "ByteOrder.h"
#include "Cp1251.h"

#include <algorithm>
#include <string_view>

namespace {

// A text field ends at its first zero byte or at its end.
std::string GetText(const std::uint8_t* at, std::size_t fieldBytes) {
  // With no zero byte in the field, the whole field is the text.
  const std::uint8_t* end = std::find(at, at + fieldBytes, std::uint8_t{0});
  return FromCp1251(std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at)));
}

constexpr bool InRange(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
  return value >= low && value <= high;
}

// Stores one record whose value (at `value`, of the table's width for `id`) is fully present.
// Returns false when the range check drops the value.
bool StoreParam(std::uint8_t id, const std::uint8_t* value, paramDUT& params, TLevelPoints* points) {
  switch (id) {
    case 0: params.Address = value[0]; break;
    case 1:
      if (!InRange(value[0], 0, 1)) return false;
      params.Protocol = value[0];
      break;
    case 2:
      // The decoded value is checked before it is assigned, so an out-of-range baud such as 0
      // leaves the previous BaudRate and the Present bit untouched.
      if (!InRange(GetU32(value), 1, 115200)) return false;
      params.BaudRate = GetU32(value);
      break;
    case 3:
      params.FullTank = GetU32(value);
      if (points) points->FullPoint = params.FullTank;
      break;
    case 4:
      params.EmptyTank = GetU32(value);
      if (points) points->EmptyPoint = params.EmptyTank;
      break;
    case 5:
      if (!InRange(GetU16(value), 1, 199)) return false;
      params.AverageTime = GetU16(value);
      break;
    case 7: params.Temperature = static_cast<std::int8_t>(value[0]); break;
    case 8: params.PrimaryData = GetU32(value); break;
    case 9: params.Level = GetU16(value); break;
    case 10: params.HardwareType = GetU32(value); break;
    case 11: params.FirmwareText = GetText(value, FirmwareTextBytes); break;
    case 12: params.SerialNumber = GetU32(value); break;
    case 13:
      params.Status = GetU32(value);
      // BootMode is derived from this record alone, so it only changes when a status record
      // arrives.
      params.BootMode = (params.Status & StatusBootLoader) != 0;
      break;
    case 14:
      if (!InRange(value[0], 0, 1)) return false;
      params.AverageType = value[0];
      break;
    case 15:
      for (std::size_t i = 0; i < params.Param15.size(); ++i) params.Param15[i] = GetU16(value + 2 * i);
      break;
    case 16:
      if (!InRange(GetU16(value), 100, 3000)) return false;
      params.FreqFull = GetU16(value);
      break;
    case 17:
      if (!InRange(GetU16(value), 100, 3000)) return false;
      params.FreqEmpty = GetU16(value);
      break;
    case 18: params.Password = GetText(value, PasswordTextBytes); break;
    case 20: params.Param20 = GetU32(value); break;
    case 21: params.Capabilities = GetU32(value); break;
    case 22: params.LevelRaw = GetU32(value); break;
    case 23: params.Bluetooth = value[0]; break;
    case 24: params.ThermoComp = value[0]; break;
    case 25:
      for (std::size_t i = 0; i < params.InclValues.size(); ++i) params.InclValues[i] = GetS16(value + 2 * i);
      break;
    case 26: params.OutputFormat = value[0]; break;
    case 29: params.PulseCount = GetU32(value); break;
    case 30: params.Roll = GetS16(value); break;
    case 31: params.Pitch = GetS16(value); break;
    case 32: params.OutputValue = GetU16(value); break;
    case 34: params.FreqMode = value[0]; break;
    case 35:
      if (!InRange(value[0], 0, 1)) return false;
      params.OutputRange = value[0];
      break;
    // Kept as raw bytes; its fields are not interpreted here.
    case 36: std::copy_n(value, AutoTareSettingsBytes, params.AutoTareSettings.begin()); break;
    case 37:
      // Byte 0 of this record is not read here. Byte 1 is the point count, and PumpOn is true only
      // when byte 2 equals 1.
      params.AutoTarePoints = value[1];
      params.PumpOn = value[2] == 1;
      break;
    case 38: params.FlowValue = GetU32(value); break;
    case 39:
      if (!InRange(GetU16(value), 0, 10000)) return false;
      params.AnalogFull = GetU16(value);
      break;
    case 40:
      if (!InRange(GetU16(value), 0, 10000)) return false;
      params.AnalogEmpty = GetU16(value);
      break;
    case 41:
      // One 32-bit value carries two fields: the top byte is the mode and the low 24 bits are the
      // interval. For 0x0200003C the mode is 2 and the interval is 60.
      params.AutoIssueMode = static_cast<std::uint8_t>(GetU32(value) >> 24);
      params.AutoIssueInterval = GetU32(value) & 0x00FFFFFFu;
      break;
    case 42: params.DryTank = GetU32(value); break;
    case 43: params.WetTank = GetU32(value); break;
    case 44: params.BtIdent = GetText(value, BtIdentBytes); break;
    case 45: params.DryWetValue = GetU32(value); break;
    case 46:
      params.LevelFull = GetU16(value);
      params.LevelEmpty = GetU16(value + 2);
      break;
    case 47: params.Pin = GetText(value, PinBytes); break;
    case 48:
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
  while (data && pos < length) {
    const std::uint8_t id = data[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    // An unknown id leaves no way to find the next record; a cut last record is not trusted.
    if (recordLength == 0 || recordLength > length - pos) break;
    if (StoreParam(id, data + pos + 1, params, points)) params.Present |= ParamBit(id);
    pos += recordLength;
  }
  // Always true. A stop at an unknown id or a cut record is not reported; callers see only which
  // Present bits were set.
  return true;
}
