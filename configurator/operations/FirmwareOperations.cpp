#include "FirmwareOperations.h"

#include "TOperationTable.h"

void RegisterFirmwareOperations(TOperationTable& table) { (void)table; }
