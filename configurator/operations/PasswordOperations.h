#pragma once

struct TOperationTable;

void RegisterPasswordOperations(TOperationTable& table);
