/*
 * Registers the contact thread's handlers that read and write the sensor's tare table, and
 * interprets the status texts a read reports. A read first asks for the point count, then asks for
 * points from a running index until the count is reached, passing each point to the events. A
 * write sends the table in batches built for the link kind and checks each reply's point count.
 * Each handler signals its end event whether its operation finished or stopped early.
 * TTareReadOutcome compares the reported texts to tell a sensor without a table from a failed
 * count read.
 */
#include "TareOperations.h"

#include "TContactDut.h"
#include "TOperationTable.h"
#include "TTareTable.h"
#include "TareCodec.h"

#include <QCoreApplication>

#include <algorithm>

namespace {


void ReadTare(TContactDut& dut) {
  dut.ConnectionCheck();

  std::uint32_t count = 0;
  const std::vector<std::uint8_t> countRequest = BuildReadTareCountRequest();
  const int countLength = dut.Transact(CMD_READ_TARE, countRequest.data(), countRequest.size(), TareReadTimeoutMs);
  // When the count transaction or its reply fails, count stays or is reset to 0 and goes on to the
  // TareCountIsUsable check. The failure text is reported before any later text, so
  // TTareReadOutcome can tell the two cases apart.
  if (countLength <= 0) {
    dut.ReportStatus(TContactDut::tr("Ошибка чтения тарировки 4"));
  } else {
    const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(countLength));
    if (ParseReadTareCountReply(reply.data(), reply.size(), count) == TareReplyOk) {
      dut.LinkState().Connected = true;
    } else {
      count = 0;
      dut.ReportStatus(TContactDut::tr("Ошибка чтения тарировки 1"));
    }
  }
  if (!TareCountIsUsable(count)) {
    dut.ReportStatus(TContactDut::tr("Тарировка отсутствует"));
    return;
  }

  // The table is cleared only once the count is usable, so a read that stops earlier leaves the
  // shown table as it was.
  dut.Events().ClearTareTable();
  std::uint32_t index = 0;
  // index is the number of points taken so far and is the start of each request; one reply may
  // carry several points.
  while (index < count) {
    // Termination is checked between requests, so a stopped read keeps the points already added.
    if (dut.TerminateRequested()) return;
    const std::vector<std::uint8_t> request = BuildReadTarePointsRequest(index);
    const int length = dut.Transact(CMD_READ_TARE, request.data(), request.size(), TareReadTimeoutMs);
    if (length <= 0) {
      dut.ReportStatus(TContactDut::tr("Ошибка чтения тарировки 8"));
      return;
    }
    const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(length));
    std::vector<TTarePoint> points;
    const TTareReplyResult result = ParseReadTarePointsReply(reply.data(), reply.size(), points);
    if (result == TareReplyNoPoints) {
      // Nothing to advance by: asking again would loop for ever.
      dut.ReportStatus(TContactDut::tr("Ошибка чтения тарировки 6"));
      return;
    }
    if (result != TareReplyOk) {
      dut.ReportStatus(TContactDut::tr("Ошибка чтения тарировки 5"));
      return;
    }
    // Points past the announced count are not part of the table.
    const std::size_t wanted = std::min<std::size_t>(points.size(), count - index);
    for (std::size_t i = 0; i < wanted; ++i)
      dut.Events().AddTarePoint(TareVolumeFromWire(points[i].VolumeHundredths), points[i].Raw);
    index += static_cast<std::uint32_t>(wanted);
    // Reported after every reply; the text of the last reply is what TTareReadOutcome sees when
    // the read succeeds.
    dut.ReportStatus(TContactDut::tr("Тарировка считана"));
  }
}

void WriteTare(TContactDut& dut, const TTareTable& table) {
  for (const TTareBatch& batch : BuildWriteTareBatches(table, dut.LinkKind())) {
    if (dut.TerminateRequested()) return;
    const int length = dut.Transact(CMD_WRITE_TARE, batch.Data.data(), batch.Data.size(), TareWriteTimeoutMs);
    if (length <= 0) {
      dut.ReportStatus(TContactDut::tr("Ошибка записи тарировки 4"));
      return;
    }
    const std::span<const std::uint8_t> reply = dut.ReplyData(static_cast<std::size_t>(length));
    // The reply must confirm the batch's own point count; the first failing batch stops the write,
    // and later batches are not sent.
    if (ParseWriteTareReply(reply.data(), reply.size(), batch.PointCount) != TareReplyOk) {
      dut.ReportStatus(TContactDut::tr("Ошибка записи тарировки 1"));
      return;
    }
    dut.ReportStatus(TContactDut::tr("Таблица тарировки записана"));
    dut.LinkState().PasswordAccepted = true;
  }
}

}  // namespace

void RegisterTareOperations(TOperationTable& table) {
  table.Handlers[WM_DUT_READ_TARE] = [](TContactDut& dut, TDutMessage&) {
    ReadTare(dut);
    // TareReadEnded follows ReadTare even when it returned early.
    dut.Events().TareReadEnded();
  };
  table.Handlers[WM_DUT_WRITE_TARE] = [](TContactDut& dut, TDutMessage& message) {
    // A message without a table, or with one no sensor takes, sends nothing.
    const TTareTable* tareTable = message.PayloadAs<TTareTable>();
    if (tareTable && tareTable->IsValid()) WriteTare(dut, *tareTable);
    dut.Events().TareWriteEnded();
  };
}

void TTareReadOutcome::NoteStatus(const QString& text) {
  // Every text becomes the latest one. The two count-read failures are also kept apart, and no
  // later text clears them.
  last_ = text;
  if (text == TContactDut::tr("Ошибка чтения тарировки 4") || text == TContactDut::tr("Ошибка чтения тарировки 1"))
    countError_ = text;
}

bool TTareReadOutcome::SensorHasNoTable() const {
  // A failed count read is followed by "Тарировка отсутствует" as well, because count falls to 0,
  // so the noted count error is what excludes it.
  return countError_.isEmpty() && last_ == TContactDut::tr("Тарировка отсутствует");
}

bool TTareReadOutcome::TableRead() const {
  return SensorHasNoTable() || last_ == TContactDut::tr("Тарировка считана");
}
