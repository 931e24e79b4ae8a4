#include "LogOperations.h"

#include "TOperationTable.h"

void RegisterLogOperations(TOperationTable& table) { (void)table; }
