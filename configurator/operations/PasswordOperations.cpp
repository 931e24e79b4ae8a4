#include "PasswordOperations.h"

#include "TOperationTable.h"

void RegisterPasswordOperations(TOperationTable& table) { (void)table; }
