#include "ParamIdLists.h"

#include "SensorFeatures.h"

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace {

// One id at a time: g++ 12 at -O3 takes vector::insert of a short list for an out-of-bounds copy.
void Append(std::vector<std::uint8_t>& ids, std::initializer_list<std::uint8_t> more) {
  for (const std::uint8_t id : more) ids.push_back(id);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One decimal integer the way "%d" reads it: leading white space, an optional sign, at least one digit.
// Values beyond a firmware number's sane size do not scan (they would only overflow the level).
std::optional<int> ScanInt(std::string_view text, std::size_t& pos) {
  constexpr std::int64_t LimitValue = 1000000;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const std::size_t digitsStart = pos;
  std::int64_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
    if (value > LimitValue) return std::nullopt;
  }
  if (pos == digitsStart) return std::nullopt;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::vector<std::uint8_t> BuildPollIdList(std::uint32_t capabilities) {
  using namespace ParamId;
  std::vector<std::uint8_t> ids = {PrimaryData, Level, Status, OutputValue, LevelRaw};
  if (HasInclinometer(capabilities)) {
    Append(ids, {Temperature, Pitch, Roll});
  } else if (capabilities & CapTemperature) {
    ids.push_back(Temperature);
  }
  if (HasDryWet(capabilities)) ids.push_back(DryWetValue);
  return ids;
}

std::vector<std::uint8_t> BuildSettingsReadIdList(int firmwareLevel, std::uint32_t capabilities) {
  using namespace ParamId;
  std::vector<std::uint8_t> ids = {Address, Protocol, BaudRate, FullTank, EmptyTank, AverageTime, Flags, AverageType};
  if (HasAnalogOutput(capabilities)) {
    Append(ids, {AnalogFull, AnalogEmpty});
  } else {
    Append(ids, {FreqFull, FreqEmpty});
  }
  Append(ids, {OutputFormat, FreqMode, Password});
  if (HasBluetooth(capabilities)) ids.push_back(Bluetooth);
  if (HasOutputRangeCode(firmwareLevel)) ids.push_back(OutputRange);
  if (HasAutoIssue(firmwareLevel)) ids.push_back(AutoIssue);
  if (HasDryWetTank(firmwareLevel, capabilities)) Append(ids, {DryTank, WetTank});
  if (HasBtIdent(firmwareLevel, capabilities)) ids.push_back(BtIdent);
  if (HasFreeLevelRange(firmwareLevel)) ids.push_back(LevelRange);
  if (HasMonitorLink(firmwareLevel)) Append(ids, {Pin, MonitorFlags});
  return ids;
}

int FirmwareLevelFromText(std::string_view text, int previousLevel) {
  constexpr int MaxFirmwareMajor = 99;
  constexpr std::string_view Prefix = "PEMU-";
  if (!text.starts_with(Prefix)) return previousLevel;
  std::size_t pos = Prefix.size();
  const std::optional<int> major = ScanInt(text, pos);
  if (!major || pos >= text.size() || text[pos] != '.') return previousLevel;
  ++pos;
  const std::optional<int> minor = ScanInt(text, pos);
  // Outside these the sum is no version ("PEMU-1.100" would read as 2.00).
  if (!minor || *major < 0 || *major > MaxFirmwareMajor || *minor < 0 || *minor > 99) return previousLevel;
  return *major * 100 + *minor;
}
