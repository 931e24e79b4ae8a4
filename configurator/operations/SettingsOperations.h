#pragma once

struct TOperationTable;

void RegisterSettingsOperations(TOperationTable& table);
