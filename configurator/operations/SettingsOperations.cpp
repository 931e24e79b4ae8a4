#include "SettingsOperations.h"

#include "TOperationTable.h"

void RegisterSettingsOperations(TOperationTable& table) { (void)table; }
