/*
 * Builds one operation table and has each operation group register its handlers in it.
 * Registration assigns by message, so a group that sets a message already set by an earlier group
 * replaces that handler.
 */
#include "SensorOperations.h"

#include "AutoTareOperations.h"
#include "CalibrationOperations.h"
#include "FirmwareOperations.h"
#include "LogOperations.h"
#include "MonitorLinkOperations.h"
#include "PasswordOperations.h"
#include "SettingsOperations.h"
#include "TareOperations.h"

std::shared_ptr<TOperationTable> SensorOperationTable() {
  auto table = std::make_shared<TOperationTable>();
  RegisterSettingsOperations(*table);
  RegisterPasswordOperations(*table);
  RegisterCalibrationOperations(*table);
  RegisterMonitorLinkOperations(*table);
  RegisterTareOperations(*table);
  RegisterLogOperations(*table);
  RegisterFirmwareOperations(*table);
  RegisterAutoTareOperations(*table);
  return table;
}
