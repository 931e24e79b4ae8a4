/*
 * Builds the fixed-size two-column tare table and fills it point by point, refusing any index past
 * its allocated count.
 */
#include "TTareTable.h"

TTareTable::TTareTable(std::size_t count) {
  if (count < 1 || count > MaxTarePoints) return;
  Volumes.assign(count, 0);
  RawValues.assign(count, 0);
}

bool TTareTable::SetPoint(std::size_t index, std::int32_t volumeHundredths, std::int32_t raw) {
  if (index >= Count()) return false;
  Volumes[index] = volumeHundredths;
  RawValues[index] = raw;
  return true;
}
