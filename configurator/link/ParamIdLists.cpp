#include "ParamIdLists.h"

#include "ParamTable.h"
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
  // The read's own order; each id goes when its row's gate lets it (the flags have no row: always).
  constexpr std::uint8_t Order[] = {Address,      Protocol,    BaudRate,   FullTank,    EmptyTank,   AverageTime,
                                    Flags,        AverageType, AnalogFull, AnalogEmpty, FreqFull,    FreqEmpty,
                                    OutputFormat, FreqMode,    Password,   Bluetooth,   OutputRange, AutoIssue,
                                    DryTank,      WetTank,     BtIdent,    LevelRange,  Pin,         MonitorFlags};
  std::vector<std::uint8_t> ids;
  for (const std::uint8_t id : Order) {
    const TParamRow* row = FindParamRow(id);
    if (!row || !row->Gate || row->Gate(firmwareLevel, capabilities)) ids.push_back(id);
  }
  return ids;
}
