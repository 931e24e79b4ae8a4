#pragma once
// The password store (one file per sensor whose password this program set) and the hash and reset exchanges.
// Each exchange ends in one status text, its last callback (the hash's ShowHash comes before it).

#include "FrameCodec.h"
#include "TLinkState.h"

#include <cstdint>

struct TOperationTable;

// WM_DUT_READ_HASH; WM_DUT_RESET_PASSWORD with a TResetCode payload.
void RegisterPasswordOperations(TOperationTable& table);

// Writes the sensor's password file (owner-only), creating the folder when missing; false when it cannot.
bool SavePasswordFile(const TPasswordSource& passwords, std::uint32_t serialNumber, const TPassword& password);
// Removes the sensor's password file; a missing file is no error.
void RemovePasswordFile(const TPasswordSource& passwords, std::uint32_t serialNumber);
