#include "MonitorLinkOperations.h"

#include "TOperationTable.h"

void RegisterMonitorLinkOperations(TOperationTable& table) { (void)table; }
