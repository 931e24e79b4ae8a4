/*
 * Reads and erases the sensor's event log on the contact thread. A read first asks for the record
 * count, then requests pages starting from the index the earlier pages reached, and hands each
 * decoded row to the window's log table. An erase sends the sensor's own serial number. Each
 * failure ends in one status text. The read handler calls LogReadEnded after ReadLog returns,
 * whatever the outcome.
 */
#include "LogOperations.h"

#include "EventLogRecord.h"
#include "TContactDut.h"
#include "TOperationTable.h"

#include <QCoreApplication>

namespace {


void ReadLog(TContactDut& dut) {
  // Its result is not used here; Connected is set below only from a valid count reply.
  dut.ConnectionCheck();

  std::uint32_t count = 0;
  const std::vector<std::uint8_t> countRequest = BuildReadLogCountRequest();
  const int countLength = dut.Transact(CMD_READ_LOG, countRequest.data(), countRequest.size(), LogCountTimeoutMs);
  // A failed or empty count reply leaves count at 0 for LogCountIsUsable to judge.
  if (countLength > 0) {
    const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(countLength));
    if (ParseReadLogCountReply(reply.data(), reply.size(), count) == LogReplyOk) {
      dut.LinkState().Connected = true;
    } else {
      // Reset so that whatever the parser left behind is not taken as the count.
      count = 0;
      dut.ReportStatus(TContactDut::tr("Ошибка чтения лога 1"));
    }
  }
  if (!LogCountIsUsable(count)) {
    dut.ReportStatus(TContactDut::tr("Лог отсутствует"));
    return;
  }

  // Cleared only once the count is usable, so an absent log keeps the old rows, while a page
  // failure later leaves the rows read so far.
  dut.Events().ClearLogTable();
  std::uint32_t index = 0;
  while (index < count) {
    // A long log holds the thread for a while; a stop request must not wait for its end.
    if (dut.TerminateRequested()) return;
    const std::vector<std::uint8_t> request = BuildReadLogPageRequest(index);
    const int length = dut.Transact(CMD_READ_LOG, request.data(), request.size(), LogPageTimeoutMs);
    // There is no retry: one failed page ends the read.
    if (length <= 0) {
      dut.ReportStatus(TContactDut::tr("Ошибка чтения лога 8"));
      return;
    }
    const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(length));
    std::vector<TLogRow> rows;
    std::size_t records = 0;
    const TLogReplyResult result = ParseReadLogPageReply(reply.data(), reply.size(), rows, records);
    // A page with no records would leave index unchanged and repeat the same request forever, so
    // it stops the read just as an oversized page does.
    if (result == LogReplyNoRecords || result == LogReplyTooManyRecords) {
      dut.ReportStatus(TContactDut::tr("Ошибка! Считано много записей"));
      return;
    }
    if (result != LogReplyOk) {
      dut.ReportStatus(TContactDut::tr("Ошибка чтения лога 5"));
      return;
    }
    for (const TLogRow& row : rows) {
      dut.Events().AddLogRow(QString::fromStdString(row.Date), QString::fromStdString(row.Action),
                             QString::fromStdString(row.Description));
    }
    // Advances by the records the page actually held, so pages of any size are followed; the loop
    // ends once index reaches or passes count.
    index += static_cast<std::uint32_t>(records);
  }
}

void ClearLog(TContactDut& dut) {
  // The sensor erases only when it is given its own serial number; without a connected sensor there is none to
  // give, and a made-up number would only be refused.
  const std::uint32_t serialNumber = dut.Params().SerialNumber;
  // SerialNumber comes from the last parameters read, so both a live link and a non-zero number
  // are required.
  if (!dut.Connected() || serialNumber == 0) {
    dut.ReportStatus(TContactDut::tr("Ошибка стирания лога: серийный номер датчика неизвестен"));
    return;
  }
  const std::vector<std::uint8_t> request = BuildClearLogRequest(serialNumber);
  const int length = dut.Transact(CMD_CLEAR_LOG, request.data(), request.size(), ClearLogTimeoutMs);
  if (length <= 0) {
    dut.ReportStatus(TContactDut::tr("Ошибка стирания лога 4"));
    return;
  }
  const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(length));
  if (ParseClearLogReply(reply.data(), reply.size()) != LogReplyOk) {
    dut.ReportStatus(TContactDut::tr("Ошибка стирания лога 1"));
    return;
  }
  // The link and password states are set only after a valid erase reply.
  dut.LinkState().Connected = true;
  dut.ReportStatus(TContactDut::tr("Лог очищен"));
  dut.LinkState().PasswordAccepted = true;
}

}  // namespace

void RegisterLogOperations(TOperationTable& table) {
  // LogReadEnded follows every return of ReadLog, early ones included; the erase handler sends no
  // such end signal.
  table.Handlers[WM_DUT_READ_LOG] = [](TContactDut& dut, TDutMessage&) {
    ReadLog(dut);
    dut.Events().LogReadEnded();
  };
  table.Handlers[WM_DUT_CLEAR_LOG] = [](TContactDut& dut, TDutMessage&) { ClearLog(dut); };
}
