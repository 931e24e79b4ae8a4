/*
 * Writes the inclinometer zero posted with WM_DUT_WRITE_CALIBRATION. The registered handler sends
 * parameter InclinometerZero with the roll and pitch bytes, checks the sensor's echo, and reports
 * the result through the status line and CalibrationWriteEnded.
 */
#include "CalibrationOperations.h"

#include "SensorParamIds.h"
#include "TContactDut.h"
#include "TOperationTable.h"

#include <QCoreApplication>

#include <array>

namespace {

void WriteCalibration(TContactDut& dut, const TDutMessage& message) {
  const TCalibrationRecord* record = message.PayloadAs<TCalibrationRecord>();
  // A message without a record ends here silently, with no status text and no
  // CalibrationWriteEnded.
  if (!record) return;
  // The signed zeros go as their two's-complement bytes: a roll of -3 is sent as 253.
  const std::array<std::uint8_t, 3> data = {ParamId::InclinometerZero, static_cast<std::uint8_t>(record->RollZero),
                                            static_cast<std::uint8_t>(record->PitchZero)};
  const int length = dut.Transact(CMD_WRITE_PARAMS, data.data(), data.size(), CalibrationWriteTimeoutMs);
  if (length < 0) {
    dut.ReportStatus(TContactDut::tr("Ошибка записи калибровки 3"));
    dut.Events().CalibrationWriteEnded(false);
    return;
  }
  // The sensor echoes the record it applied; anything else (an empty reply included) means it did not.
  if (length == 0 || dut.ReplyData(1)[0] != ParamId::InclinometerZero) {
    dut.ReportStatus(TContactDut::tr("Ошибка записи калибровки 1"));
    dut.Events().CalibrationWriteEnded(false);
    return;
  }
  // A confirmed write shows that both the link and the password work.
  dut.LinkState().Connected = true;
  dut.LinkState().PasswordAccepted = true;
  dut.ReportStatus(TContactDut::tr("Калибровка записана"));
  dut.Events().CalibrationWriteEnded(true);
}

}  // namespace

void RegisterCalibrationOperations(TOperationTable& table) {
  table.Handlers[WM_DUT_WRITE_CALIBRATION] = [](TContactDut& dut, TDutMessage& message) {
    WriteCalibration(dut, message);
  };
}
