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

// A reply body larger than this is not a reply of this server; the exchange fails.
constexpr qint64 ServerReplyLimitBytes = 1024 * 1024;

struct TServerRequest {
  QString Resource;           // e.g. "/devices/add/commandrequest"
  QByteArray Body;            // JSON; empty for none
  QString ServerAddress;      // mode 1 only: host, port, path prefix, no scheme; mode 0 uses the entity's
  QByteArray Authorization;   // mode 1 only: the whole header value; mode 0 sends "Token " + access token
};

struct TConnectSettings {
  QString CaFile;  // PEM, trusted besides the system's CAs; empty: the system's only
  int TimeoutMs = 30000;
};

class TServerConnect : public QObject {
  Q_OBJECT
 public:
  // `entity` must outlive the exchange; mode 0 reads and renews its tokens.
  TServerConnect(int mode, TServerEntity& entity, TServerRequest request, TConnectSettings settings,
                 QObject* parent = nullptr);
  ~TServerConnect() override;

  void Start();
  bool IsEnded() const { return ended_; }
  // HTTP status of the last response; -1 when the exchange failed, timed out or its reply was too large or a
  // token reply was unusable.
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
  QString BaseUrl() const;

  const int mode_;
  TServerEntity& entity_;
  const TServerRequest request_;
  const TConnectSettings settings_;
  QNetworkAccessManager* network_ = nullptr;  // child of this
  QNetworkReply* reply_ = nullptr;            // the running exchange, child of network_
  TStep step_ = TStep::Request;
  bool renewed_ = false;  // a 401 renews at most once
  bool oversized_ = false;
  bool ended_ = false;
  bool tokensDropped_ = false;
  int status_ = -1;
  QByteArray replyBody_;
};
