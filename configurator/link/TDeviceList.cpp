/*
 * Guards the found-device list with one mutex. The contact thread swaps in a whole new list, and
 * readers get copies that stay valid after the lock is released.
 */
#include "TDeviceList.h"

#include <utility>

void TDeviceList::ReplaceDeviceList(std::vector<DevListStruct> entries) {
  std::lock_guard lock(DeviceListLock);
  entries_ = std::move(entries);
}

std::vector<DevListStruct> TDeviceList::Snapshot() const {
  std::lock_guard lock(DeviceListLock);
  return entries_;
}

std::optional<DevListStruct> TDeviceList::EntryAt(std::size_t index) const {
  std::lock_guard lock(DeviceListLock);
  // An index past the end gives nullopt, and so does any index into an empty list.
  if (index >= entries_.size()) return std::nullopt;
  return entries_[index];
}

std::size_t TDeviceList::Size() const {
  std::lock_guard lock(DeviceListLock);
  return entries_.size();
}
