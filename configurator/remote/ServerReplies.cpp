/*
 * Builds the JSON bodies for the remote-configuration server and applies its replies to the
 * command rows. A row goes from Composed to Pending (with query id and server address) or Rejected
 * through ApplySendReply. It then goes from Pending to Answered or Rejected through
 * ApplyStatusReply, which matches it by device number and query id. A reply line is turned into
 * column text by InterpretReply, or by DescribeWriteEcho when the row's written values are
 * unknown. Any field of the wrong JSON type marks a reply as malformed. ParseTokenReply and
 * RefreshTokenBody cover the token exchange.
 */
#include "ServerReplies.h"

#include "RemoteFrame.h"
#include "RemoteReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {

// One year in seconds (31,536,000): the upper clamp for "expires_in".
constexpr qint64 TokenLifetimeMaxS = 365LL * 24 * 60 * 60;
// The token is renewed this long before the server's expiry, so a request never goes out with a dying token.
constexpr qint64 TokenRenewalMarginS = 60;

const QString Ok = QStringLiteral("ok");

// An integral JSON number. The send reply's "device_id" is read as text too, as servers have quoted it.
enum class TQuoted { Refused, Accepted };

// Accepts a JSON number only when it converts exactly to qint64, so 4.5 gives nothing; with
// TQuoted::Accepted a string that toLongLong parses also counts, so "42" gives 42.
std::optional<qint64> IntegerOf(const QJsonValue& value, TQuoted quoted = TQuoted::Refused) {
  if (value.isDouble()) {
    // toInteger gives the fallback for a fraction or a value beyond 64 bits.
    constexpr qint64 NotInteger = std::numeric_limits<qint64>::min();
    const qint64 integer = value.toInteger(NotInteger);
    if (integer == NotInteger) return std::nullopt;
    return integer;
  }
  if (value.isString() && quoted == TQuoted::Accepted) {
    bool ok = false;
    const qint64 integer = value.toString().toLongLong(&ok);
    if (ok) return integer;
  }
  return std::nullopt;
}

// Nothing for text that is not JSON, a top-level value that is not an object, or a "devices" value
// that is not an array.
std::optional<QJsonArray> DevicesOf(const QByteArray& body) {
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return std::nullopt;
  const QJsonValue devices = document.object().value(QStringLiteral("devices"));
  if (!devices.isArray()) return std::nullopt;
  return devices.toArray();
}

// The first object of the array under `key`; nothing when the key is missing or not an array of objects.
std::optional<QJsonObject> FirstObjectOf(const QJsonObject& object, const QString& key, bool& wellFormed) {
  const QJsonValue value = object.value(key);
  if (!value.isArray()) {
    wellFormed = false;
    return std::nullopt;
  }
  const QJsonArray array = value.toArray();
  // An empty array is well-formed but yields nothing; `wellFormed` is only ever cleared here, so
  // callers start it at true.
  if (array.isEmpty()) return std::nullopt;
  if (!array.first().isObject()) {
    wellFormed = false;
    return std::nullopt;
  }
  return array.first().toObject();
}

// Read replies are decoded into `params` either way. With known settings the echo clears the row's
// own Mask bits; otherwise a throwaway ParamDUTWrite takes the echo, so confirmed or failed means
// nothing and the echoed values are shown instead.
QString InterpretForRow(TObjectSendCommand& row, paramDUT& params) {
  if (row.SettingsKnown) return QString::fromStdString(InterpretReply(row.ReplyText, row.Settings, params).Text);
  // Without the written values an echo can only be shown, not checked.
  ParamDUTWrite unknown{};
  const TRemoteReply reply = InterpretReply(row.ReplyText, unknown, params);
  if (reply.Kind == RemoteReplyWriteConfirmed || reply.Kind == RemoteReplyWriteFailed)
    return QString::fromStdString(DescribeWriteEcho(row.ReplyText));
  return QString::fromStdString(reply.Text);
}

// A returned command line is taken only as what this row sent, or by a restored row that has none.
void TakeReturnedCommand(TObjectSendCommand& row, const QJsonValue& query) {
  if (!query.isString()) return;
  const std::string line = query.toString().toStdString();
  if (!line.starts_with("S485=")) return;
  if (!row.CommandText.empty()) return;  // equal or not, the row keeps what it sent
  row.CommandText = line;
  // Restored rows start with SettingsKnown false and recover their written values here when the
  // returned line parses as a write command.
  if (!row.SettingsKnown) {
    if (const std::optional<ParamDUTWrite> written = WrittenSettingsFromCommandLine(line)) {
      row.Settings = *written;
      row.SettingsKnown = true;
    }
  }
}

}  // namespace

// Expiry is now in UTC plus the clamped lifetime minus 60 s. With "expires_in" 3600 it lies 3540 s
// ahead; with 30 it lies 30 s in the past, so the token counts as due at once. A fraction is cut
// off: 3600.9 becomes 3600.
std::optional<TTokenReply> ParseTokenReply(const QByteArray& body, const QDateTime& nowUtc) {
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QJsonValue access = object.value(QStringLiteral("access_token"));
  const QJsonValue refresh = object.value(QStringLiteral("refresh_token"));
  const QJsonValue expiresIn = object.value(QStringLiteral("expires_in"));
  if (!access.isString() || access.toString().isEmpty() || !refresh.isString() || !expiresIn.isDouble())
    return std::nullopt;
  const qint64 lifetimeS = std::clamp(static_cast<qint64>(expiresIn.toDouble()), qint64{0}, TokenLifetimeMaxS);
  return TTokenReply{access.toString(), refresh.toString(), nowUtc.toUTC().addSecs(lifetimeS - TokenRenewalMarginS)};
}

// Compact output: the body has no whitespace between tokens.
QByteArray RefreshTokenBody(const QString& login, const QString& refreshToken) {
  QJsonObject object;
  object.insert(QStringLiteral("client_id"), login);
  object.insert(QStringLiteral("refresh_token"), refreshToken);
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// One device entry per row, even when rows share a device number; each entry carries exactly one
// command.
QByteArray SendBody(const std::vector<TObjectSendCommand*>& rows) {
  QJsonArray devices;
  for (const TObjectSendCommand* row : rows) {
    QJsonObject command;
    command.insert(QStringLiteral("command"), QString::fromStdString(row->CommandText));
    QJsonObject device;
    device.insert(QStringLiteral("device_id"), row->DeviceNumber);
    device.insert(QStringLiteral("commands"), QJsonArray{command});
    devices.append(device);
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Compact);
}

QByteArray StatusBody(const std::vector<TObjectSendCommand*>& rows) {
  QJsonArray devices;
  for (const TObjectSendCommand* row : rows) {
    QJsonObject query;
    // QueryId is cast to qint64 so the JSON number holds the full id.
    query.insert(QStringLiteral("query_id"), static_cast<qint64>(row->QueryId));
    QJsonObject device;
    device.insert(QStringLiteral("device_id"), row->DeviceNumber);
    device.insert(QStringLiteral("queries"), QJsonArray{query});
    devices.append(device);
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Compact);
}

bool ApplySendReply(const QByteArray& body, const std::vector<TObjectSendCommand*>& sent,
                    const QString& serverAddress) {
  const std::optional<QJsonArray> devices = DevicesOf(body);
  // A missing or non-array "devices" makes the reply malformed, and the loop then runs over an
  // empty array.
  bool wellFormed = devices.has_value();
  for (const QJsonValue& deviceValue : devices.value_or(QJsonArray())) {
    const QJsonObject device = deviceValue.toObject();
    const std::optional<qint64> deviceId = IntegerOf(device.value(QStringLiteral("device_id")), TQuoted::Accepted);
    const QJsonValue result = device.value(QStringLiteral("result"));
    // toObject on a non-object gives an empty object, so the type test stays here. Any structural
    // fault stops the loop, and rows updated before it keep their new state.
    if (!deviceValue.isObject() || !deviceId || !result.isString()) {
      wellFormed = false;
      break;
    }
    // A refused device rejects each of its rows still Composed; rows of that device already made
    // Pending by an earlier entry keep their state.
    if (result.toString() != Ok) {
      for (TObjectSendCommand* row : sent)
        if (row->DeviceNumber == *deviceId && row->State == Composed) row->State = Rejected;
      continue;
    }
    const std::optional<qint64> queryId = IntegerOf(device.value(QStringLiteral("query_id")));
    const std::optional<QJsonObject> command = FirstObjectOf(device, QStringLiteral("commands"), wellFormed);
    if (!queryId || !wellFormed) {
      wellFormed = false;
      break;
    }
    // An empty "commands" array confirms nothing, so its row stays Composed and the function
    // returns false.
    if (!command) continue;
    const QJsonValue text = command->value(QStringLiteral("command"));
    if (!text.isString()) {
      wellFormed = false;
      break;
    }
    // One accepted command confirms one row, so two equal commands for one device get their own query ids.
    const auto row = std::find_if(sent.begin(), sent.end(), [&](const TObjectSendCommand* candidate) {
      return candidate->State == Composed && candidate->DeviceNumber == *deviceId &&
             candidate->CommandText == text.toString().toStdString();
    });
    // A command that no Composed row of this device sent is ignored.
    if (row == sent.end()) continue;
    (*row)->State = Pending;
    (*row)->QueryId = *queryId;
    (*row)->ServerAddress = serverAddress;
  }
  // Example: two rows sent, the server confirms one. The other is still Composed, so the result is
  // false even for a well-formed reply.
  return wellFormed &&
         std::none_of(sent.begin(), sent.end(), [](const TObjectSendCommand* row) { return row->State == Composed; });
}

bool ApplyStatusReply(const QByteArray& body, const std::vector<TObjectSendCommand*>& polled,
                      std::vector<QString>& replyTexts, paramDUT& params) {
  // One empty text per polled row up front, so a row that gets no completed answer shows nothing.
  replyTexts.assign(polled.size(), QString());
  const std::optional<QJsonArray> devices = DevicesOf(body);
  if (!devices) return false;
  for (const QJsonValue& deviceValue : *devices) {
    const QJsonObject device = deviceValue.toObject();
    // Unlike the send reply, "device_id" must be a JSON number here; a quoted id makes the reply
    // malformed.
    const std::optional<qint64> deviceId = IntegerOf(device.value(QStringLiteral("device_id")));
    const QJsonValue result = device.value(QStringLiteral("result"));
    if (!deviceValue.isObject() || !deviceId || !result.isString()) return false;
    if (result.toString() != Ok) continue;
    const QJsonValue queries = device.value(QStringLiteral("queries"));
    if (!queries.isArray()) return false;
    for (const QJsonValue& queryValue : queries.toArray()) {
      const std::optional<qint64> queryId = IntegerOf(queryValue.toObject().value(QStringLiteral("query_id")));
      if (!queryValue.isObject() || !queryId) return false;
      bool wellFormed = true;
      const std::optional<QJsonObject> command =
          FirstObjectOf(queryValue.toObject(), QStringLiteral("commands"), wellFormed);
      if (!wellFormed) return false;
      if (!command) continue;
      const QJsonValue status = command->value(QStringLiteral("status"));
      const QJsonValue commandResult = command->value(QStringLiteral("result"));
      const QJsonValue reply = command->value(QStringLiteral("reply"));
      if (!status.isString()) return false;
      const bool completed = status.toString() == QStringLiteral("completed");
      // A completed command needs a string "result", and with "ok" also a string "reply"; a
      // refused one may come without a reply.
      if (completed && (!commandResult.isString() || (commandResult.toString() == Ok && !reply.isString())))
        return false;
      for (std::size_t i = 0; i < polled.size(); ++i) {
        TObjectSendCommand& row = *polled[i];
        // Only Pending rows match, so a row answered by an earlier entry is not matched again by a
        // repeated query id.
        if (row.State != Pending || row.DeviceNumber != *deviceId || row.QueryId != *queryId) continue;
        // Runs before the completion test, so a still-running query can already supply a restored
        // row's command line.
        TakeReturnedCommand(row, command->value(QStringLiteral("query")));
        if (!completed) continue;
        if (commandResult.toString() != Ok) {
          row.State = Rejected;
          continue;
        }
        row.ReplyText = reply.toString().toStdString();
        row.State = Answered;
        // Index `i` keeps `replyTexts` in the order of `polled`.
        replyTexts[i] = InterpretForRow(row, params);
      }
    }
  }
  return true;
}
