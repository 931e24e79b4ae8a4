#include "AutoTareOperations.h"

#include "TOperationTable.h"

void RegisterAutoTareOperations(TOperationTable& table) { (void)table; }
