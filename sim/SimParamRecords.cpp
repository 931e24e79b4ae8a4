#include "SimParamRecords.h"

#include "ByteOrder.h"
#include "Cp1251.h"

#include <algorithm>
#include <string>

namespace {

// The field is zero-filled by the caller; the text is cut to it.
void PutText(std::uint8_t* at, std::size_t fieldBytes, const std::string& utf8) {
  const std::string bytes = ToCp1251(utf8);
  std::copy_n(bytes.begin(), std::min(bytes.size(), fieldBytes), at);
}

void PutValue(std::uint8_t id, const paramDUT& values, std::uint8_t* value) {
  switch (id) {
    case 0: value[0] = values.Address; break;
    case 1: value[0] = values.Protocol; break;
    case 2: PutU32(value, values.BaudRate); break;
    case 3: PutU32(value, values.FullTank); break;
    case 4: PutU32(value, values.EmptyTank); break;
    case 5: PutU16(value, values.AverageTime); break;
    case 7: value[0] = static_cast<std::uint8_t>(values.Temperature); break;
    case 8: PutU32(value, values.PrimaryData); break;
    case 9: PutU16(value, values.Level); break;
    case 10: PutU32(value, values.HardwareType); break;
    case 11: PutText(value, FirmwareTextBytes, values.FirmwareText); break;
    case 12: PutU32(value, values.SerialNumber); break;
    case 13: PutU32(value, values.Status); break;
    case 14: value[0] = values.AverageType; break;
    case 15:
      for (int i = 0; i < 3; ++i) PutU16(value + 2 * i, values.Param15[static_cast<std::size_t>(i)]);
      break;
    case 16: PutU16(value, values.FreqFull); break;
    case 17: PutU16(value, values.FreqEmpty); break;
    case 18: PutText(value, PasswordTextBytes, values.Password); break;
    case 20: PutU32(value, values.Param20); break;
    case 21: PutU32(value, values.Capabilities); break;
    case 22: PutU32(value, values.LevelRaw); break;
    case 23: value[0] = values.Bluetooth; break;
    case 24: value[0] = values.ThermoComp; break;
    case 25:
      for (int i = 0; i < 3; ++i)
        PutU16(value + 2 * i, static_cast<std::uint16_t>(values.InclValues[static_cast<std::size_t>(i)]));
      break;
    case 26: value[0] = values.OutputFormat; break;
    case 29: PutU32(value, values.PulseCount); break;
    case 30: PutU16(value, static_cast<std::uint16_t>(values.Roll)); break;
    case 31: PutU16(value, static_cast<std::uint16_t>(values.Pitch)); break;
    case 32: PutU16(value, values.OutputValue); break;
    case 34: value[0] = values.FreqMode; break;
    case 35: value[0] = values.OutputRange; break;
    case 36: std::copy(values.AutoTareSettings.begin(), values.AutoTareSettings.end(), value); break;
    case 37:
      value[1] = values.AutoTarePoints;
      value[2] = values.PumpOn ? 1 : 0;
      break;
    case 38: PutU32(value, values.FlowValue); break;
    case 39: PutU16(value, values.AnalogFull); break;
    case 40: PutU16(value, values.AnalogEmpty); break;
    case 41:
      PutU32(value, (static_cast<std::uint32_t>(values.AutoIssueMode) << 24) |
                        (values.AutoIssueInterval & 0x00FFFFFFu));
      break;
    case 42: PutU32(value, values.DryTank); break;
    case 43: PutU32(value, values.WetTank); break;
    case 44: PutText(value, BtIdentBytes, values.BtIdent); break;
    case 45: PutU32(value, values.DryWetValue); break;
    case 46:
      PutU16(value, values.LevelFull);
      PutU16(value + 2, values.LevelEmpty);
      break;
    case 47: PutText(value, PinBytes, values.Pin); break;
    case 48: value[0] = static_cast<std::uint8_t>((values.PinEnabled ? 0x01 : 0) | (values.OldFormat ? 0x02 : 0)); break;
    default: break;
  }
}

}  // namespace

bool AppendParamRecord(std::vector<std::uint8_t>& out, std::uint8_t id, const paramDUT& values) {
  const std::size_t recordLength = ParamRecordLength(id);
  if (recordLength == 0) return false;
  const std::size_t start = out.size();
  out.resize(start + recordLength, 0);
  out[start] = id;
  PutValue(id, values, out.data() + start + 1);
  return true;
}

TPassword PasswordField(const paramDUT& values) {
  TPassword field{};
  PutText(field.data(), field.size(), values.Password);
  return field;
}
