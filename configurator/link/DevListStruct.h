#pragma once
// One device found by a search (serial line) or a scan (BLE adapter).

#include <cstdint>
#include <string>

struct DevListStruct {
  std::uint8_t DevAddress = 0;  // address that answered; 0 from a BLE scan
  std::int32_t DevSpeed = 0;    // speed of the search pass that found it, baud; 0 from a BLE scan
  std::string DevNumber;        // "0" from a serial search; the number the address list shows for BLE
  std::string DevName;          // empty from a serial search; the name a BLE connection uses
};
