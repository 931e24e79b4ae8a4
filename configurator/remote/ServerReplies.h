#pragma once
// The JSON of the remote-configuration server: request bodies and the evaluation of replies. Server text is data:
// a reply changes only the rows its request carried, and a malformed reply is reported, not half-believed.

#include "TObjectSendCommand.h"
#include "paramDUT.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

struct TTokenReply {
  QString AccessToken;
  QString RefreshToken;
  QDateTime Expiry;  // UTC
};

// "access_token", "refresh_token" (strings, the access token not empty) and "expires_in" (seconds, clamped to
// 0 .. one year); the expiry lies 60 s before the server's. Nothing unless every key is there with its type.
std::optional<TTokenReply> ParseTokenReply(const QByteArray& body, const QDateTime& nowUtc);

// {"client_id": login, "refresh_token": token}
QByteArray RefreshTokenBody(const QString& login, const QString& refreshToken);

// {"devices": [{"device_id": n, "commands": [{"command": text}]}, ...]} in the order of `rows`.
QByteArray SendBody(const std::vector<TObjectSendCommand*>& rows);
// {"devices": [{"device_id": n, "queries": [{"query_id": id}]}, ...]} in the order of `rows`.
QByteArray StatusBody(const std::vector<TObjectSendCommand*>& rows);

// Applies a send reply to the rows that were sent (all Composed): a device result "ok" with the same command makes
// one row Pending with its query id and `serverAddress`; another result makes that device's rows Rejected. True
// when the reply was well-formed and no sent row is left Composed.
bool ApplySendReply(const QByteArray& body, const std::vector<TObjectSendCommand*>& sent,
                    const QString& serverAddress);

// Applies a status reply to the rows that were polled (all Pending), in the order of `polled`: completed queries
// become Answered (the reply interpreted into `replyTexts` and, for a read, into `params`) or Rejected. A returned
// command line replaces a row's command only when it equals it (or the row has none). False when the reply was
// malformed; rows evaluated before the fault keep their update.
bool ApplyStatusReply(const QByteArray& body, const std::vector<TObjectSendCommand*>& polled,
                      std::vector<QString>& replyTexts, paramDUT& params);
