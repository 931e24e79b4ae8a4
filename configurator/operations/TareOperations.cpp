#include "TareOperations.h"

#include "TOperationTable.h"

void RegisterTareOperations(TOperationTable& table) { (void)table; }
