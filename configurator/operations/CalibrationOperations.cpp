#include "CalibrationOperations.h"

#include "TOperationTable.h"

void RegisterCalibrationOperations(TOperationTable& table) { (void)table; }
