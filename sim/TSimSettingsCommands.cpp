/*
 * Answers a simulated sensor's hash read, password reset and parameter write commands. The hash
 * and the reset code both come from the serial number through SimSensorHash and SimResetCode, so a
 * reset succeeds only with the code computed from the same serial number the hash was built from.
 * A write is walked record by record: each id gives a record length, ApplyRecord checks the value
 * and stores it in the caller's paramDUT, and the echo is rebuilt from what was stored. The echo
 * knob, the inclinometer zero and the write counter sit under lock_.
 */
#include "TSimSettingsCommands.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "SensorParamIds.h"
#include "SettingsValidators.h"
#include "SimParamRecords.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Id byte plus roll and pitch bytes; used in place of ParamRecordLength, because parameter 33 goes
// to zero_ and not to the parameters.
constexpr std::size_t InclinometerZeroRecordBytes = 3;
constexpr std::uint8_t ResetCodeMask = 0xA5;

// A text field as the sensor keeps it: up to its first zero byte.
std::string TextOf(const std::uint8_t* at, std::size_t bytes) {
  // With no zero byte, find gives npos and the whole field is kept; bytes "AB\0C" give "AB".
  const std::string_view raw(reinterpret_cast<const char*>(at), bytes);
  return FromCp1251(raw.substr(0, raw.find('\0')));
}

// Applies one record when its value is one the sensor takes; false leaves everything as it was.
bool ApplyRecord(std::uint8_t id, const std::uint8_t* value, paramDUT& state) {
  // Every case checks before it assigns, so a refused value leaves state untouched; ids not listed
  // are refused.
  switch (id) {
    case ParamId::Address:
      if (value[0] < 1 || value[0] > 254) return false;
      state.Address = value[0];
      return true;
    case ParamId::Protocol:
      if (value[0] > 1) return false;
      state.Protocol = value[0];
      return true;
    case ParamId::BaudRate:
      if (!IsLineSpeed(GetU32(value))) return false;
      state.BaudRate = GetU32(value);
      return true;
    case ParamId::FullTank: state.FullTank = GetU32(value); return true;
    case ParamId::EmptyTank: state.EmptyTank = GetU32(value); return true;
    case ParamId::AverageTime:
      if (GetU16(value) < 1 || GetU16(value) > 199) return false;
      state.AverageTime = GetU16(value);
      return true;
    case ParamId::AverageType:
      if (value[0] > 1) return false;
      state.AverageType = value[0];
      return true;
    case ParamId::FreqFull:
    case ParamId::FreqEmpty: {
      const std::uint16_t hertz = GetU16(value);
      if (hertz < 100 || hertz > 3000) return false;
      (id == ParamId::FreqFull ? state.FreqFull : state.FreqEmpty) = hertz;
      return true;
    }
    case ParamId::Password:
      // Unlike TextOf, the password field is taken at its full length and is not cut at the first
      // zero byte.
      state.Password = FromCp1251(std::string_view(reinterpret_cast<const char*>(value), PasswordTextBytes));
      return true;
    case ParamId::Bluetooth:
      if (value[0] > 1) return false;
      state.Bluetooth = value[0];
      return true;
    case ParamId::ThermoComp:
      if (value[0] > 1) return false;
      state.ThermoComp = value[0];
      return true;
    case ParamId::OutputFormat:
      if (value[0] > 2) return false;
      state.OutputFormat = value[0];
      return true;
    case ParamId::FreqMode:
      if (value[0] > 3) return false;
      state.FreqMode = value[0];
      return true;
    case ParamId::OutputRange:
      if (value[0] > 1) return false;
      state.OutputRange = value[0];
      return true;
    case ParamId::AnalogFull:
    case ParamId::AnalogEmpty: {
      const std::uint16_t millivolts = GetU16(value);
      if (millivolts > 10000) return false;
      (id == ParamId::AnalogFull ? state.AnalogFull : state.AnalogEmpty) = millivolts;
      return true;
    }
    case ParamId::AutoIssue:
      // Mode sits in the top byte and the interval in the low 24 bits: 0x0200003C gives mode 2 and
      // interval 60, while 0x03000000 is refused.
      if ((GetU32(value) >> 24) > 2) return false;
      state.AutoIssueMode = static_cast<std::uint8_t>(GetU32(value) >> 24);
      state.AutoIssueInterval = GetU32(value) & 0x00FFFFFFu;
      return true;
    case ParamId::DryTank: state.DryTank = GetU32(value); return true;
    case ParamId::WetTank: state.WetTank = GetU32(value); return true;
    case ParamId::BtIdent: state.BtIdent = TextOf(value, BtIdentBytes); return true;
    case ParamId::LevelRange:
      // Full comes first and empty at offset 2; neither is range-checked.
      state.LevelFull = GetU16(value);
      state.LevelEmpty = GetU16(value + 2);
      return true;
    case ParamId::Pin: state.Pin = TextOf(value, PinBytes); return true;
    case ParamId::MonitorFlags:
      if (value[0] > 3) return false;
      // Bit 0 is PinEnabled and bit 1 is OldFormat; any value above 3 sets other bits and is
      // refused.
      state.PinEnabled = (value[0] & 0x01) != 0;
      state.OldFormat = (value[0] & 0x02) != 0;
      return true;
    default: return false;  // read-only parameters
  }
}

}  // namespace

TSensorHash SimSensorHash(std::uint32_t serialNumber) {
  TSensorHash hash{};
  for (std::size_t i = 0; i < hash.size(); ++i)
    hash[i] = static_cast<std::uint8_t>((serialNumber >> (8 * (i % 4))) ^ (i * 0x11));
  return hash;
}

TResetCode SimResetCode(const TSensorHash& hash) {
  TResetCode code{};
  // The code array must hold at least as many bytes as the hash, since transform writes one byte
  // per hash byte.
  std::transform(hash.begin(), hash.end(), code.begin(),
                 [](std::uint8_t byte) { return static_cast<std::uint8_t>(byte ^ ResetCodeMask); });
  return code;
}

std::optional<std::vector<std::uint8_t>> TSimSettingsCommands::Answer(const TSimRequest& request, paramDUT& state) {
  switch (request.Command) {
    case CMD_READ_HASH: {
      const TSensorHash hash = SimSensorHash(state.SerialNumber);
      return std::vector<std::uint8_t>(hash.begin(), hash.end());
    }
    case CMD_RESET_PASSWORD: {
      // The expected code is recomputed from the current serial number, so a changed serial number
      // changes the code that is accepted.
      const TResetCode expected = SimResetCode(SimSensorHash(state.SerialNumber));
      // The length is checked first, so std::equal never reads past the request data.
      const bool right = request.Data.size() == expected.size() &&
                         std::equal(expected.begin(), expected.end(), request.Data.begin());
      if (right) state.Password = DefaultSensorPasswordText;
      return std::vector<std::uint8_t>{right ? StatusDone : SimResetRefused};
    }
    case CMD_WRITE_PARAMS: return AnswerWrite(request, state);
    // Nothing tells the caller that this class does not handle the command.
    default: return std::nullopt;
  }
}

// The echo holds the records the sensor applied, with the values it now keeps. A wrong password applies nothing
// and echoes nothing; a record the sensor cannot take is left out; an id it does not know ends the list, as its
// length is unknown.
std::vector<std::uint8_t> TSimSettingsCommands::AnswerWrite(const TSimRequest& request, paramDUT& state) {
  std::lock_guard guard(lock_);
  // Counted before the password check, so refused writes count too.
  ++writeRequests_;
  std::vector<std::uint8_t> echo;
  if (request.Password != PasswordField(state)) return echo;
  const std::vector<std::uint8_t>& data = request.Data;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const std::uint8_t id = data[pos];
    const std::size_t length = id == ParamId::InclinometerZero ? InclinometerZeroRecordBytes : ParamRecordLength(id);
    // A length of 0 marks an unknown id. The length counts the id byte, because pos advances by it
    // and the value starts one byte after the id. A record cut short by the end of the data also
    // ends the walk.
    if (length == 0 || length > data.size() - pos) break;
    const std::uint8_t* value = data.data() + pos + 1;
    const std::size_t echoStart = echo.size();
    if (id == ParamId::InclinometerZero) {
      // Bytes are read as signed: a record 33, 0xFE, 0x02 gives roll -2 and pitch 2, and those
      // three bytes are echoed as they came.
      zero_ = {static_cast<std::int8_t>(value[0]), static_cast<std::int8_t>(value[1])};
      echo.insert(echo.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                  data.begin() + static_cast<std::ptrdiff_t>(pos + length));
    } else if (ApplyRecord(id, value, state)) {
      // Re-encoded from state, so the echo shows the value as now kept, for example AutoIssue with
      // its mode and interval put back together.
      AppendParamRecord(echo, id, state);
    }
    if (echo.size() > echoStart && corruptEchoId_ == id) {
      // echoStart + 1 is the record's first value byte. A uint8 0xFF wraps to 0x00. The knob is
      // cleared so that only one echo is changed.
      ++echo[echoStart + 1];
      corruptEchoId_.reset();
    }
    pos += length;
  }
  return echo;
}

void TSimSettingsCommands::CorruptNextEcho(std::uint8_t id) {
  std::lock_guard guard(lock_);
  corruptEchoId_ = id;
}

TSimInclinometerZero TSimSettingsCommands::InclinometerZero() const {
  std::lock_guard guard(lock_);
  return zero_;
}

std::uint64_t TSimSettingsCommands::WriteRequests() const {
  std::lock_guard guard(lock_);
  return writeRequests_;
}
