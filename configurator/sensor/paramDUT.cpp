#include "paramDUT.h"

#include "ParamTable.h"

bool DecodeParams(const std::uint8_t* data, std::size_t length, paramDUT& params, TLevelPoints* points) {
  std::size_t pos = 0;
  while (data && pos < length) {
    const std::uint8_t id = data[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    // An unknown id leaves no way to find the next record; a cut last record is not trusted.
    if (recordLength == 0 || recordLength > length - pos) break;
    const TParamRow& row = *FindParamRow(id);
    const std::uint8_t* value = data + pos + 1;
    pos += recordLength;
    if (row.Accepted && !row.Accepted->Holds(RawNumber(value, recordLength - 1))) continue;
    row.Decode(value, params);
    params.Present |= ParamBit(id);
    if (points && id == ParamId::FullTank) points->FullPoint = params.FullTank;
    if (points && id == ParamId::EmptyTank) points->EmptyPoint = params.EmptyTank;
  }
  return true;
}
