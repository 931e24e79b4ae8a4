#pragma once
// The hash and reset exchanges.
// Each exchange ends in one status text, its last callback (the hash's ShowHash comes before it).

struct TOperationTable;

// WM_DUT_READ_HASH; WM_DUT_RESET_PASSWORD with a TResetCode payload.
void RegisterPasswordOperations(TOperationTable& table);
