#pragma once

struct TOperationTable;

void RegisterCalibrationOperations(TOperationTable& table);
