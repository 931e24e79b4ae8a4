#pragma once

struct TOperationTable;

void RegisterMonitorLinkOperations(TOperationTable& table);
