#pragma once

struct TOperationTable;

void RegisterAutoTareOperations(TOperationTable& table);
