#pragma once
// One HTTPS POST exchange with the remote-configuration server, run asynchronously on the caller's thread.
// Mode 1 runs the prepared request unchanged (the token request); mode 0 runs it as an authorised request: the
// access token is renewed first when it has expired or is missing, and once more after a 401.

#include "TServerEntity.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// A reply body larger than this is not a reply of this server; the exchange fails.
constexpr qint64 ServerReplyLimitBytes = 1024 * 1024;

constexpr int HttpOk = 200;
constexpr int HttpUnauthorized = 401;

struct TServerRequest {
  QString Resource;          // e.g. "/devices/add/commandrequest"
  QByteArray Body;           // JSON; empty for none
  QString ServerAddress;     // mode 1 only: host, port, path prefix, no scheme; mode 0 uses the entity's
  QByteArray Authorization;  // mode 1 only: the whole header value; mode 0 sends "Token " + access token
  // The server acts on every copy it receives: the network layer must not send it again by itself.
  bool SendOnce = false;
};

struct TConnectSettings {
  QString CaFile;            // PEM, trusted besides the system's CAs; empty: the system's only
  int TimeoutMs = 30000;     // the longest silence of the server
  int TotalLimitMs = 60000;  // the longest whole exchange, however the reply trickles in
};

class TServerConnect : public QObject {
  Q_OBJECT
 public:
  // `entity` must outlive the exchange; mode 0 reads and renews its tokens.
  TServerConnect(int mode, TServerEntity& entity, TServerRequest request, TConnectSettings settings,
                 QObject* parent = nullptr);
  ~TServerConnect() override;

  void Start();
  // Ends the exchange at once with status -1; nothing when it has ended.
  void Cancel();
  bool IsEnded() const { return ended_; }
  bool Cancelled() const { return cancelled_; }
  // The request itself (not just a token renewal) went out: the server may have acted on it whatever the outcome.
  bool RequestSent() const { return requestSent_; }
  // HTTP status of the last response; -1 when the exchange failed, timed out, was cancelled or its reply was too
  // large or a token reply was unusable.
  int Status() const { return status_; }
  const QByteArray& ReplyBody() const { return replyBody_; }
  // The server refused the refresh token (any 4xx): both tokens were dropped and a password is needed again.
  bool TokensDropped() const { return tokensDropped_; }

 signals:
  void Ended();

 private:
  enum class TStep { Request, Renew, RepeatAfterRenew };

  void Post(TStep step);
  void OnFinished();
  void Finish(int status);
  void Abort();
  QString BaseUrl() const;

  const int mode_;
  TServerEntity& entity_;
  const TServerRequest request_;
  const TConnectSettings settings_;
  QNetworkAccessManager* network_ = nullptr;  // child of this
  QNetworkReply* reply_ = nullptr;            // the running exchange, child of network_
  QTimer* totalLimit_ = nullptr;              // child of this
  TStep step_ = TStep::Request;
  bool renewed_ = false;  // a 401 renews at most once
  bool aborted_ = false;  // by us: oversized, cancelled or past the total limit
  bool cancelled_ = false;
  bool requestSent_ = false;
  bool ended_ = false;
  bool tokensDropped_ = false;
  int status_ = -1;
  QByteArray replyBody_;
};
