#pragma once

struct TOperationTable;

void RegisterTareOperations(TOperationTable& table);
