#include "SettingsWrite.h"

#include "ByteOrder.h"
#include "Cp1251.h"

#include <algorithm>
#include <string>

namespace {

std::uint32_t AutoIssueValue(const ParamDUTWrite& record) {
  return (static_cast<std::uint32_t>(record.AutoIssueMode) << 24) | (record.AutoIssueInterval & 0x00FFFFFFu);
}

std::uint8_t MonitorFlags(const ParamDUTWrite& record) {
  return static_cast<std::uint8_t>((record.PinEnabled ? 0x01 : 0) | (record.OldFormat ? 0x02 : 0));
}

// Writes the value of `id` at `value`, in the table's width for that id.
void PutValue(std::uint8_t id, const ParamDUTWrite& record, std::uint8_t* value) {
  switch (id) {
    case 0: value[0] = record.Address; break;
    case 1: value[0] = record.Protocol; break;
    case 2: PutU32(value, record.BaudRate); break;
    case 3: PutU32(value, record.FullTank); break;
    case 4: PutU32(value, record.EmptyTank); break;
    case 5: PutU16(value, record.AverageTime); break;
    case 14: value[0] = record.AverageType; break;
    case 16: PutU16(value, record.FreqFull); break;
    case 17: PutU16(value, record.FreqEmpty); break;
    case 18: std::copy(record.NewPassword.begin(), record.NewPassword.end(), value); break;
    case 23: value[0] = record.Bluetooth; break;
    case 24: value[0] = record.ThermoComp; break;
    case 26: value[0] = record.OutputFormat; break;
    case 34: value[0] = record.FreqMode; break;
    case 35: value[0] = record.OutputRange; break;
    case 39: PutU16(value, record.AnalogFull); break;
    case 40: PutU16(value, record.AnalogEmpty); break;
    case 41: PutU32(value, AutoIssueValue(record)); break;
    case 42: PutU32(value, record.DryTank); break;
    case 43: PutU32(value, record.WetTank); break;
    case 44: std::copy_n(record.BtIdent.begin(), BtIdentBytes, value); break;
    case 46:
      PutU16(value, record.LevelFull);
      PutU16(value + 2, record.LevelEmpty);
      break;
    case 47: std::copy(record.Pin.begin(), record.Pin.end(), value); break;
    case 48: value[0] = MonitorFlags(record); break;
    default: break;
  }
}

}  // namespace

void FillTextField(std::span<std::uint8_t> field, std::string_view utf8) {
  const std::string bytes = ToCp1251(utf8);
  std::fill(field.begin(), field.end(), std::uint8_t{0});
  std::copy_n(bytes.begin(), std::min(bytes.size(), field.size()), field.begin());
}

std::size_t BuildWriteList(const ParamDUTWrite& record, std::span<std::uint8_t> out) {
  std::size_t needed = 0;
  for (std::uint8_t id : WriteOrder)
    if (record.Mask & ParamBit(id)) needed += ParamRecordLength(id);
  // A partial list would silently write a subset; all or nothing.
  if (needed > out.size()) return 0;

  std::size_t pos = 0;
  for (std::uint8_t id : WriteOrder) {
    if (!(record.Mask & ParamBit(id))) continue;
    out[pos] = id;
    PutValue(id, record, out.data() + pos + 1);
    pos += ParamRecordLength(id);
  }
  return pos;
}

bool CheckWriteEcho(const std::uint8_t* reply, std::size_t length, ParamDUTWrite& record, TWriteEchoThread* thread) {
  // The password file must only ever receive a password this write asked for.
  const bool passwordRequested = (record.Mask & ParamBit(18)) != 0;
  std::size_t pos = 0;
  while (reply && pos < length) {
    const std::uint8_t id = reply[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    if (recordLength == 0 || recordLength > length - pos) break;
    const std::uint8_t* value = reply + pos + 1;
    bool confirmed = false;
    switch (id) {
      case 0: confirmed = value[0] == record.Address; break;
      case 1: confirmed = value[0] == record.Protocol; break;
      case 14: confirmed = value[0] == record.AverageType; break;
      case 23: confirmed = value[0] == record.Bluetooth; break;
      case 24: confirmed = value[0] == record.ThermoComp; break;
      case 26: confirmed = value[0] == record.OutputFormat; break;
      case 34: confirmed = value[0] == record.FreqMode; break;
      case 35: confirmed = value[0] == record.OutputRange; break;
      case 5: confirmed = GetU16(value) == record.AverageTime; break;
      case 16: confirmed = GetU16(value) == record.FreqFull; break;
      case 17: confirmed = GetU16(value) == record.FreqEmpty; break;
      case 2: confirmed = GetU32(value) == record.BaudRate; break;
      case 42: confirmed = GetU32(value) == record.DryTank; break;
      case 43: confirmed = GetU32(value) == record.WetTank; break;
      case 3:
        confirmed = GetU32(value) == record.FullTank;
        if (thread) thread->SetFullPoint(GetU32(value));
        break;
      case 4:
        confirmed = GetU32(value) == record.EmptyTank;
        if (thread) thread->SetEmptyPoint(GetU32(value));
        break;
      case 18:
        confirmed = std::equal(record.NewPassword.begin(), record.NewPassword.end(), value);
        if (confirmed && passwordRequested && thread) thread->AcceptNewPassword(record.NewPassword);
        break;
      case 44: confirmed = std::equal(value, value + BtIdentBytes, record.BtIdent.begin()); break;
      case 47: confirmed = std::equal(record.Pin.begin(), record.Pin.end(), value); break;
      // Presence alone confirms these; their values are not compared.
      case 39:
      case 40:
      case 41:
      case 46:
      case 48: confirmed = true; break;
      default: return record.Mask == 0;  // a write never echoes this id; the records behind it are unknown
    }
    if (confirmed) record.Mask &= ~ParamBit(id);
    pos += recordLength;
  }
  return record.Mask == 0;
}
