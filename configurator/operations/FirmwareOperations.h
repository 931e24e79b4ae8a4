/*
 * Declares the hook that puts the firmware-update handler into an operation table.
 */
#pragma once

struct TOperationTable;

void RegisterFirmwareOperations(TOperationTable& table);
