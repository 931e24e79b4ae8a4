/*
 * Checks three server reply parsers against fixed JSON bodies. ParseTokenReply turns a login reply
 * into tokens and a UTC expiry. ApplySendReply marks the rows just sent with the query id the
 * server gave them. ApplyStatusReply moves pending rows on by the status of their query and
 * reports one text per row. Rows are passed as pointers, so a parser changes only the rows it is
 * handed. A status reply finds its row by query id, so a row needs the id from a send reply before
 * its status can be applied.
 */
#include "ServerReplies.h"

#include "RemoteTestFrames.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// A fixed clock, so expiry offsets come out as exact numbers of seconds.
const QDateTime Now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

TEST(TokenReply, IsTakenWholeOrNotAtAll) {
  struct Case {
    const char* name;
    QByteArray body;
    bool accepted;
    qint64 expirySecs;  // after Now
  };
  // The expected offset is expires_in less 60 seconds, after clamping to 0 and to a 365-day
  // ceiling. So 3600 gives 3540, 30 gives -30, -5 clamps to 0 and gives -60, and 1e12 clamps to
  // 31536000 and gives 31535940. A missing field, a wrong JSON type or an empty access token
  // rejects the whole reply.
  const Case cases[] = {
      {"valid", R"({"access_token":"A","refresh_token":"R","expires_in":3600})", true, 3540},
      {"short life renews at once", R"({"access_token":"A","refresh_token":"R","expires_in":30})", true, -30},
      {"negative clamped", R"({"access_token":"A","refresh_token":"R","expires_in":-5})", true, -60},
      {"beyond a year clamped", R"({"access_token":"A","refresh_token":"R","expires_in":1e12})", true, 31535940},
      {"missing refresh", R"({"access_token":"A","expires_in":3600})", false, 0},
      {"expiry as text", R"({"access_token":"A","refresh_token":"R","expires_in":"3600"})", false, 0},
      {"token as number", R"({"access_token":5,"refresh_token":"R","expires_in":3600})", false, 0},
      {"empty access token", R"({"access_token":"","refresh_token":"R","expires_in":3600})", false, 0},
      {"not JSON", "<html>", false, 0},
      {"an array", "[]", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TTokenReply> reply = ParseTokenReply(c.body, Now);
    // ASSERT rather than EXPECT, so a wrong acceptance ends the test instead of reading through an
    // empty optional.
    ASSERT_EQ(reply.has_value(), c.accepted);
    if (!reply) continue;
    EXPECT_EQ(reply->AccessToken, "A");
    EXPECT_EQ(reply->RefreshToken, "R");
    EXPECT_EQ(Now.secsTo(reply->Expiry), c.expirySecs);
    EXPECT_EQ(reply->Expiry.timeSpec(), Qt::UTC);
  }
}

// Builds a row as composed for sending. QueryId keeps its default, which the refusal cases expect
// to read 0.
TObjectSendCommand Row(int device, std::string command, TCommandState state = Composed) {
  TObjectSendCommand row;
  row.DeviceNumber = device;
  row.CommandText = std::move(command);
  row.State = state;
  return row;
}

// Two rows with the same device and command each take one matching device entry in reply order, so
// first gets 5000000001 and twin gets 5000000002. The second entry's device id is written as text
// and still matches. A "busy" result rejects its row. Rows left out of the call keep their state
// and query id, even when they share the device and command.
TEST(SendReply, UpdatesOnlyTheSentRowsOneAcceptedCommandPerRow) {
  TObjectSendCommand first = Row(10001, "S485=a;");
  TObjectSendCommand twin = Row(10001, "S485=a;");
  TObjectSendCommand refused = Row(10002, "S485=c;");
  TObjectSendCommand earlier = Row(10002, "S485=c;", Pending);
  earlier.QueryId = 9;
  TObjectSendCommand answered = Row(10001, "S485=a;", Answered);
  // Query ids above 2^32 check that the ids are kept as 64-bit values.
  const QByteArray body = R"({"devices":[
      {"device_id":10001,"result":"ok","query_id":5000000001,"commands":[{"command":"S485=a;"}]},
      {"device_id":"10001","result":"ok","query_id":5000000002,"commands":[{"command":"S485=a;"}]},
      {"device_id":10002,"result":"busy"}]})";
  EXPECT_TRUE(ApplySendReply(body, {&first, &twin, &refused}, "srv"));
  EXPECT_EQ(first.State, Pending);
  EXPECT_EQ(first.QueryId, 5000000001LL);
  EXPECT_EQ(first.ServerAddress, "srv");
  EXPECT_EQ(twin.QueryId, 5000000002LL);
  EXPECT_EQ(refused.State, Rejected);
  EXPECT_EQ(earlier.State, Pending);
  EXPECT_EQ(earlier.QueryId, 9);
  EXPECT_EQ(answered.State, Answered);
}

// Any reply without a matching device and command and an integer query id makes ApplySendReply
// return false. The row then stays composed with query id 0.
TEST(SendReply, ARowTheReplyDoesNotConfirmStaysComposedAndIsReported) {
  struct Case {
    const char* name;
    QByteArray body;
  };
  // The three pieces are pasted into the JSON raw, so a text query id must bring its own quotes,
  // and an empty commands piece gives an empty array.
  const auto device = [](const char* id, const char* queryId, const char* commands) {
    return QStringLiteral(R"({"devices":[{"device_id":%1,"result":"ok","query_id":%2,"commands":[%3]}]})")
        .arg(QLatin1String(id), QLatin1String(queryId), QLatin1String(commands))
        .toUtf8();
  };
  const Case cases[] = {
      {"other command", device("10001", "1", R"({"command":"S485=x;"})")},
      {"other device", device("10009", "1", R"({"command":"S485=a;"})")},
      {"no commands", device("10001", "1", "")},
      {"query id as text", device("10001", R"("5000000001")", R"({"command":"S485=a;"})")},
      {"fractional query id", device("10001", "1.5", R"({"command":"S485=a;"})")},
      {"no devices", R"({"result":"ok"})"},
      {"not JSON", "oops"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TObjectSendCommand row = Row(10001, "S485=a;");
    EXPECT_FALSE(ApplySendReply(c.body, {&row}, "srv"));
    EXPECT_EQ(row.State, Composed);
    EXPECT_EQ(row.QueryId, 0);
  }
}

// Builds one device 10001 with one query holding one command, and the arguments fill %1 to %5 in
// the order given. The strings are pasted without JSON escaping, so they must not hold quotes or
// backslashes.
QByteArray StatusReply(qint64 query, const QString& status, const QString& result, const std::string& commandLine,
                       const std::string& reply) {
  return QStringLiteral(R"({"devices":[{"device_id":10001,"result":"ok","queries":[{"query_id":%1,"commands":[)"
                        R"({"status":"%2","query":"%3","result":"%4","reply":"%5"}]}]}]})")
      .arg(QString::number(query), status, QString::fromStdString(commandLine), result, QString::fromStdString(reply))
      .toUtf8();
}

class StatusReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A full-tank write of 1000. Its line is what the server returns as the query, and its echo is
    // a write reply frame that carries the same data.
    const TRemoteCommand command = ComposeRemoteCommand(RemoteFullTank, {"1000", -1}, "rudobexa");
    writeLine = BuildRemoteFrame(1, "19200", command.ReplyLength, command.SubCommand, "12345678", command.Data, 1);
    echoLine = ReplyLine(ReplyFrame(CMD_WRITE_PARAMS, command.Data));
    row.DeviceNumber = 10001;
    row.QueryId = 5000000001LL;
    row.State = Pending;
  }

  // The case loop never clears texts yet expects exactly one entry each time. So each call leaves
  // texts holding the one entry for the one row passed.
  bool Apply(const QByteArray& body) { return ApplyStatusReply(body, {&row}, texts, params); }

  std::string writeLine, echoLine;
  TObjectSendCommand row;
  std::vector<QString> texts;
  // Zeroed, so Has reports only what a reply decodes.
  paramDUT params{};
};

TEST_F(StatusReplyTest, ARestoredRowTakesTheReturnedWriteAndChecksTheEchoAgainstIt) {
  // With no known settings, as for a row restored from the saved pending list, the row adopts the
  // write line the server returns. It decodes FullTank 1000 from that line and checks the echo
  // against it.
  row.SettingsKnown = false;
  ASSERT_TRUE(Apply(StatusReply(row.QueryId, "completed", "ok", writeLine, echoLine)));
  EXPECT_EQ(row.CommandText, writeLine);
  EXPECT_TRUE(row.SettingsKnown);
  EXPECT_EQ(row.Settings.FullTank, 1000u);
  EXPECT_EQ(row.State, Answered);
  EXPECT_EQ(row.ReplyText, echoLine);
  EXPECT_EQ(texts, std::vector<QString>{"Настройки записаны"});
}

TEST_F(StatusReplyTest, ARestoredRowWithoutItsWriteShowsTheEchoNotAnEmptyCheck) {
  row.SettingsKnown = false;
  // When the returned query does not parse as a write, the command stays empty and the text lists
  // the echo's records as id=value.
  ASSERT_TRUE(Apply(StatusReply(row.QueryId, "completed", "ok", "not a command line", echoLine)));
  EXPECT_TRUE(row.CommandText.empty());
  EXPECT_EQ(texts, std::vector<QString>{"Записано: 3=1000"});
}

TEST_F(StatusReplyTest, AReturnedLineNeverReplacesTheCommandThatWasSent) {
  // A row that already holds its command keeps it, even though the server returns a different
  // line. A queued status leaves the row pending with an empty text.
  row.CommandText = writeLine;
  row.Settings = *WrittenSettingsFromCommandLine(writeLine);
  ASSERT_TRUE(Apply(StatusReply(row.QueryId, "queued", "", "S485=1:1:300:19200:00;", "")));
  EXPECT_EQ(row.CommandText, writeLine);
  EXPECT_EQ(row.State, Pending);
  EXPECT_EQ(texts, std::vector<QString>{QString()});
}

TEST_F(StatusReplyTest, OutcomesByStatusAndResult) {
  // A read reply that carries record 9, which the decoded case expects to find in params.
  const std::string readReply = ReplyLine(ReplyFrame(CMD_READ_PARAMS, {0x09, 0xFF, 0x0F}));
  struct Case {
    const char* name;
    qint64 query;
    QString status, result;
    std::string reply;
    TCommandState state;
    QString text;
    bool decoded;  // into the window's record
  };
  // A zero-length reply "S485=0:" counts as answered but decodes nothing. A result other than "ok"
  // rejects the row, and an unfinished status leaves it pending. A query id the row does not carry
  // changes nothing and gives an empty text, yet the call still succeeds.
  const Case cases[] = {
      {"read answered", 5000000001LL, "completed", "ok", readReply, Answered, "Настройки считаны", true},
      {"no sensor", 5000000001LL, "completed", "ok", "S485=0:", Answered, "Датчик не отвечает", false},
      {"failed", 5000000001LL, "completed", "timeout", "", Rejected, "", false},
      {"still running", 5000000001LL, "running", "", "", Pending, "", false},
      {"another query", 1, "completed", "ok", readReply, Pending, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, since the previous case may have moved the row or filled params.
    row.State = Pending;
    params = paramDUT{};
    ASSERT_TRUE(Apply(StatusReply(c.query, c.status, c.result, "", c.reply)));
    EXPECT_EQ(row.State, c.state);
    EXPECT_EQ(texts, std::vector<QString>{c.text});
    EXPECT_EQ(params.Has(9), c.decoded);
  }
}

// Each of these bodies returns false and leaves the row pending: a body that is not an object, a
// devices field that is not an array, a text query id, or a completed "ok" command with no reply.
TEST_F(StatusReplyTest, AMalformedReplyIsReportedAndChangesNothing) {
  const QByteArray cases[] = {
      "[]",
      R"({"devices":{}})",
      R"({"devices":[{"device_id":10001,"result":"ok","queries":[{"query_id":"?"}]}]})",
      // completed and "ok", but no reply
      R"({"devices":[{"device_id":10001,"result":"ok","queries":[{"query_id":5000000001,"commands":[)"
      R"({"status":"completed","result":"ok"}]}]}]})",
  };
  for (const QByteArray& body : cases) {
    SCOPED_TRACE(body.toStdString());
    EXPECT_FALSE(Apply(body));
    EXPECT_EQ(row.State, Pending);
  }
}

}  // namespace
