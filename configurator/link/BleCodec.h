#pragma once
// The BLE adapter's text answers: the scan list, the version answer and the names the port list gives adapters.
// Qt-free: the simulator and the command-line tool use these too.

#include "DevListStruct.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Characters the adapter puts ahead of the names in its scan list answer.
constexpr std::size_t ScanListPrefixChars = 14;

// Appends one entry per name in a "BLE_SCAN_READ;" answer: "PEMU-%d" (named "PEMU-%08d"), "PEMU%d" (named
// "PEMU%08d") and a "t" name, which takes the rest of the answer. Returns how many were added.
std::size_t ParseScanList(std::string_view answer, std::vector<DevListStruct>& list);

// "BLE-2.1" from the version answer "BLE_DN-2.1"; nothing when the answer is not one.
std::optional<std::string> AdapterEntryName(std::string_view versionAnswer);

// Whether a port name is a BLE adapter entry ("BLE-2.1") rather than a serial port.
bool IsBleEntryName(std::string_view name);
