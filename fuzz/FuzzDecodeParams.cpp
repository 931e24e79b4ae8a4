// Random reply data into the parameter decoder: no crash, no read past the data, and whatever it marks present
// obeys the decoder's own rules.
#include "FuzzRequire.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"
#include "paramDUT.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool Within(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return value >= low && value <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so the sanitizer sees any read past the reply.
  std::vector<std::uint8_t> reply(data, data + size);
  paramDUT params;
  TLevelPoints points;
  Require(DecodeParams(reply.data(), reply.size(), params, &points));

  for (unsigned id = 0; id < 64; ++id)
    if (params.Has(id)) Require(id < ParamIdCount && ParamRecordLength(static_cast<std::uint8_t>(id)) != 0);
  if (params.Has(ParamId::Status)) Require(params.BootMode == ((params.Status & StatusBootLoader) != 0));
  if (params.Has(ParamId::Protocol)) Require(params.Protocol <= 1);
  if (params.Has(ParamId::BaudRate)) Require(Within(params.BaudRate, 1, 115200));
  if (params.Has(ParamId::AverageTime)) Require(Within(params.AverageTime, 1, 199));
  if (params.Has(ParamId::AverageType)) Require(params.AverageType <= 1);
  if (params.Has(ParamId::FreqFull)) Require(Within(params.FreqFull, 100, 3000));
  if (params.Has(ParamId::FreqEmpty)) Require(Within(params.FreqEmpty, 100, 3000));
  if (params.Has(ParamId::OutputRange)) Require(params.OutputRange <= 1);
  if (params.Has(ParamId::AnalogFull)) Require(params.AnalogFull <= 10000);
  if (params.Has(ParamId::AnalogEmpty)) Require(params.AnalogEmpty <= 10000);
  if (params.Has(ParamId::AutoIssue)) Require(params.AutoIssueInterval <= 0x00FFFFFFu);
  Require(points.FullPoint == params.FullTank && points.EmptyPoint == params.EmptyTank);

  // The firmware text is outside input too.
  (void)FirmwareLevelFromText(params.FirmwareText, DefaultFirmwareLevel);

  // Decoding from a prefix never marks more than the whole reply did.
  paramDUT prefix;
  DecodeParams(reply.data(), reply.size() / 2, prefix);
  Require((prefix.Present & ~params.Present) == 0);
  return 0;
}
