// The BLE adapter's scan list and version answers: any text, any length.
#include "BleCodec.h"

#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  std::vector<DevListStruct> list;
  const std::size_t added = ParseScanList(answer, list);
  if (added != list.size() || added > size) __builtin_trap();
  for (const DevListStruct& entry : list) {
    if (entry.DevName.empty() || entry.DevAddress != 0 || entry.DevSpeed != 0) __builtin_trap();
  }
  (void)AdapterEntryName(answer);
  (void)IsBleEntryName(answer);
  return 0;
}
