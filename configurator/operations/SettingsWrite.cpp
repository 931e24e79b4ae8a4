#include "SettingsWrite.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "SensorParamIds.h"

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
    case ParamId::Address: value[0] = record.Address; break;
    case ParamId::Protocol: value[0] = record.Protocol; break;
    case ParamId::BaudRate: PutU32(value, record.BaudRate); break;
    case ParamId::FullTank: PutU32(value, record.FullTank); break;
    case ParamId::EmptyTank: PutU32(value, record.EmptyTank); break;
    case ParamId::AverageTime: PutU16(value, record.AverageTime); break;
    case ParamId::AverageType: value[0] = record.AverageType; break;
    case ParamId::FreqFull: PutU16(value, record.FreqFull); break;
    case ParamId::FreqEmpty: PutU16(value, record.FreqEmpty); break;
    case ParamId::Password: std::copy(record.NewPassword.begin(), record.NewPassword.end(), value); break;
    case ParamId::Bluetooth: value[0] = record.Bluetooth; break;
    case ParamId::ThermoComp: value[0] = record.ThermoComp; break;
    case ParamId::OutputFormat: value[0] = record.OutputFormat; break;
    case ParamId::FreqMode: value[0] = record.FreqMode; break;
    case ParamId::OutputRange: value[0] = record.OutputRange; break;
    case ParamId::AnalogFull: PutU16(value, record.AnalogFull); break;
    case ParamId::AnalogEmpty: PutU16(value, record.AnalogEmpty); break;
    case ParamId::AutoIssue: PutU32(value, AutoIssueValue(record)); break;
    case ParamId::DryTank: PutU32(value, record.DryTank); break;
    case ParamId::WetTank: PutU32(value, record.WetTank); break;
    case ParamId::BtIdent: std::copy_n(record.BtIdent.begin(), BtIdentBytes, value); break;
    case ParamId::LevelRange:
      PutU16(value, record.LevelFull);
      PutU16(value + 2, record.LevelEmpty);
      break;
    case ParamId::Pin: std::copy(record.Pin.begin(), record.Pin.end(), value); break;
    case ParamId::MonitorFlags: value[0] = MonitorFlags(record); break;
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
  const bool passwordRequested = (record.Mask & ParamBit(ParamId::Password)) != 0;
  std::size_t pos = 0;
  while (reply && pos < length) {
    const std::uint8_t id = reply[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    if (recordLength == 0 || recordLength > length - pos) break;
    const std::uint8_t* value = reply + pos + 1;
    bool confirmed = false;
    switch (id) {
      case ParamId::Address: confirmed = value[0] == record.Address; break;
      case ParamId::Protocol: confirmed = value[0] == record.Protocol; break;
      case ParamId::AverageType: confirmed = value[0] == record.AverageType; break;
      case ParamId::Bluetooth: confirmed = value[0] == record.Bluetooth; break;
      case ParamId::ThermoComp: confirmed = value[0] == record.ThermoComp; break;
      case ParamId::OutputFormat: confirmed = value[0] == record.OutputFormat; break;
      case ParamId::FreqMode: confirmed = value[0] == record.FreqMode; break;
      case ParamId::OutputRange: confirmed = value[0] == record.OutputRange; break;
      case ParamId::AverageTime: confirmed = GetU16(value) == record.AverageTime; break;
      case ParamId::FreqFull: confirmed = GetU16(value) == record.FreqFull; break;
      case ParamId::FreqEmpty: confirmed = GetU16(value) == record.FreqEmpty; break;
      case ParamId::BaudRate: confirmed = GetU32(value) == record.BaudRate; break;
      case ParamId::DryTank: confirmed = GetU32(value) == record.DryTank; break;
      case ParamId::WetTank: confirmed = GetU32(value) == record.WetTank; break;
      case ParamId::FullTank:
        confirmed = GetU32(value) == record.FullTank;
        if (thread) thread->SetFullPoint(GetU32(value));
        break;
      case ParamId::EmptyTank:
        confirmed = GetU32(value) == record.EmptyTank;
        if (thread) thread->SetEmptyPoint(GetU32(value));
        break;
      case ParamId::Password:
        confirmed = std::equal(record.NewPassword.begin(), record.NewPassword.end(), value);
        if (confirmed && passwordRequested && thread) thread->AcceptNewPassword(record.NewPassword);
        break;
      case ParamId::BtIdent: confirmed = std::equal(value, value + BtIdentBytes, record.BtIdent.begin()); break;
      case ParamId::Pin: confirmed = std::equal(record.Pin.begin(), record.Pin.end(), value); break;
      // Presence alone confirms these; their values are not compared.
      case ParamId::AnalogFull:
      case ParamId::AnalogEmpty:
      case ParamId::AutoIssue:
      case ParamId::LevelRange:
      case ParamId::MonitorFlags: confirmed = true; break;
      default: return record.Mask == 0;  // a write never echoes this id; the records behind it are unknown
    }
    if (confirmed) record.Mask &= ~ParamBit(id);
    pos += recordLength;
  }
  return record.Mask == 0;
}
