#include "ParamIdLists.h"

#include "SensorFeatures.h"

#include <cstdint>
#include <initializer_list>

namespace {

// One id at a time: g++ 12 at -O3 takes vector::insert of a short list for an out-of-bounds copy.
void Append(std::vector<std::uint8_t>& ids, std::initializer_list<std::uint8_t> more) {
  for (const std::uint8_t id : more) ids.push_back(id);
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
