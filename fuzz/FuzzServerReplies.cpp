// The server's JSON replies as the client takes them: the token reply, and the send and status replies applied to
// the rows that were sent or polled. A reply may change only those rows, and only along the states it allows.
#include "ServerReplies.h"

#include "FuzzRequire.h"

#include <QByteArray>
#include <QDateTime>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const QString Server = QStringLiteral("127.0.0.1:8443");

// Two rows for one device and one for another, as the server's replies name them.
std::array<TObjectSendCommand, 3> Rows(TCommandState state) {
  std::array<TObjectSendCommand, 3> rows;
  const std::int32_t devices[] = {123456, 123456, 654321};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].DeviceNumber = devices[i];
    rows[i].CommandText = "S485=1:1:300:19200:0" + std::to_string(i) + ";";
    rows[i].State = state;
    rows[i].QueryId = state == Pending ? static_cast<std::int64_t>(i + 1) : 0;
    rows[i].ServerAddress = state == Pending ? Server : QString();
  }
  return rows;
}

std::vector<TObjectSendCommand*> Pointers(std::array<TObjectSendCommand, 3>& rows) {
  return {&rows[0], &rows[1], &rows[2]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  switch (data[0] % 3) {
    case 0: {
      const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
      if (const std::optional<TTokenReply> token = ParseTokenReply(body, now)) {
        Require(!token->AccessToken.isEmpty());
        Require(token->Expiry >= now.addSecs(-60) && token->Expiry <= now.addDays(366));
      }
      break;
    }
    case 1: {
      std::array<TObjectSendCommand, 3> rows = Rows(Composed);
      const bool applied = ApplySendReply(body, Pointers(rows), Server);
      for (const TObjectSendCommand& row : rows) {
        Require(row.State == Composed || row.State == Pending || row.State == Rejected);
        if (row.State == Pending) Require(row.ServerAddress == Server);
        if (applied) Require(row.State != Composed);
      }
      break;
    }
    default: {
      std::array<TObjectSendCommand, 3> rows = Rows(Pending);
      const std::array<TObjectSendCommand, 3> before = rows;
      std::vector<QString> replyTexts;
      paramDUT params;
      ApplyStatusReply(body, Pointers(rows), replyTexts, params);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        Require(rows[i].State == Pending || rows[i].State == Answered || rows[i].State == Rejected);
        Require(rows[i].DeviceNumber == before[i].DeviceNumber && rows[i].QueryId == before[i].QueryId);
        Require(rows[i].CommandText == before[i].CommandText || before[i].CommandText.empty());
      }
      break;
    }
  }
  return 0;
}
