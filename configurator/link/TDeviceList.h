#pragma once
// The found-device list: filled by the contact thread, read by the driver. The driver owns this holder; every
// access takes DeviceListLock, so entries are copied out rather than referenced.

#include "DevListStruct.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

class TDeviceList {
 public:
  // Contact thread: the new list replaces the previous one as a whole.
  void ReplaceDeviceList(std::vector<DevListStruct> entries);

  std::vector<DevListStruct> Snapshot() const;
  std::optional<DevListStruct> EntryAt(std::size_t index) const;
  std::size_t Size() const;

 private:
  mutable std::mutex DeviceListLock;
  std::vector<DevListStruct> entries_;
};
