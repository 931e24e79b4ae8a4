/*
 * Declares the hook that puts the log read and erase handlers into an operation table.
 */
#pragma once

struct TOperationTable;

void RegisterLogOperations(TOperationTable& table);
