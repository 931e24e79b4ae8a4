#include "TServerConnect.h"

#include "ServerReplies.h"
#include "TOneShotBody.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

QSslConfiguration SslConfiguration(const QString& caFile) {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  if (!caFile.isEmpty()) {
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    authorities += QSslCertificate::fromPath(caFile, QSsl::Pem);
    ssl.setCaCertificates(authorities);
  }
  return ssl;
}

// The reply did not arrive whole: the connection failed or closed, the transfer was aborted or timed out, or the
// request could not be sent again. Errors for an HTTP status the server sent (4xx, 5xx) are not among these.
bool TransferFailed(QNetworkReply::NetworkError error) {
  return error != QNetworkReply::NoError &&
         (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ContentReSendError ||
          error == QNetworkReply::ProtocolFailure);
}

}  // namespace

TServerConnect::TServerConnect(int mode, TServerEntity& entity, TServerRequest request, TConnectSettings settings,
                               QObject* parent)
    : QObject(parent),
      mode_(mode),
      entity_(entity),
      request_(std::move(request)),
      settings_(std::move(settings)),
      network_(new QNetworkAccessManager(this)),
      totalLimit_(new QTimer(this)) {
  totalLimit_->setSingleShot(true);
  totalLimit_->setInterval(settings_.TotalLimitMs);
  connect(totalLimit_, &QTimer::timeout, this, &TServerConnect::Abort);
}

TServerConnect::~TServerConnect() {
  if (!reply_) return;
  reply_->disconnect(this);  // no Ended from a half-destroyed exchange
  reply_->abort();
}

void TServerConnect::Start() {
  totalLimit_->start();
  const bool renewFirst =
      mode_ == 0 && (entity_.AccessToken.isEmpty() || QDateTime::currentDateTimeUtc() > entity_.TokenExpiry.toUTC());
  Post(renewFirst ? TStep::Renew : TStep::Request);
}

void TServerConnect::Cancel() {
  if (ended_) return;
  cancelled_ = true;
  Abort();
}

void TServerConnect::Abort() {
  if (!reply_) return;
  aborted_ = true;
  reply_->abort();
}

QString TServerConnect::BaseUrl() const {
  return QStringLiteral("https://") + (mode_ == 1 ? request_.ServerAddress : entity_.ServerAddress);
}

void TServerConnect::Post(TStep step) {
  step_ = step;
  const bool renew = step == TStep::Renew;
  QNetworkRequest request(QUrl(BaseUrl() + (renew ? QStringLiteral("/refreshtoken") : request_.Resource)));
  request.setSslConfiguration(SslConfiguration(settings_.CaFile));
  request.setTransferTimeout(settings_.TimeoutMs);
  // Credentials must never follow a redirect to another host: a 3xx is just a status here.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  const QByteArray authorization = renew        ? QByteArray()
                                   : mode_ == 1 ? request_.Authorization
                                                : "Token " + entity_.AccessToken.toUtf8();
  if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
  const QByteArray body = renew ? RefreshTokenBody(entity_.Login, entity_.RefreshToken) : request_.Body;

  if (!renew && request_.SendOnce) {
    // Streamed from a body that cannot be read twice, so the network layer cannot repeat it; HTTP/2 would take
    // another path through that layer, so it stays off for this request.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    reply_ = network_->post(request, new TOneShotBody(body, this));
  } else {
    reply_ = network_->post(request, body);
  }
  if (!renew && mode_ == 0) requestSent_ = true;
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    if (received > ServerReplyLimitBytes || total > ServerReplyLimitBytes) Abort();
  });
  connect(reply_, &QNetworkReply::finished, this, &TServerConnect::OnFinished);
}

void TServerConnect::OnFinished() {
  QNetworkReply* reply = std::exchange(reply_, nullptr);
  reply->deleteLater();
  const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A status line alone is no answer when the body was cut short.
  const bool answered = code.isValid() && !aborted_ && !TransferFailed(reply->error());
  const int status = answered ? code.toInt() : -1;
  const QByteArray body = answered ? reply->readAll() : QByteArray();
  if (answered && body.size() > ServerReplyLimitBytes) return Finish(-1);

  if (step_ == TStep::Renew) {
    if (status == HttpOk) {
      const std::optional<TTokenReply> tokens = ParseTokenReply(body, QDateTime::currentDateTimeUtc());
      if (!tokens) return Finish(-1);
      entity_.AccessToken = tokens->AccessToken;
      entity_.RefreshToken = tokens->RefreshToken;
      entity_.TokenExpiry = tokens->Expiry;
      return Post(renewed_ ? TStep::RepeatAfterRenew : TStep::Request);
    }
    if (status >= 400 && status < 500) {
      entity_.AccessToken.clear();
      entity_.RefreshToken.clear();
      tokensDropped_ = true;
    }
    return Finish(status);
  }

  if (mode_ == 0 && step_ == TStep::Request && status == HttpUnauthorized && !renewed_) {
    renewed_ = true;
    return Post(TStep::Renew);
  }
  replyBody_ = body;
  Finish(status);
}

void TServerConnect::Finish(int status) {
  totalLimit_->stop();
  status_ = status;
  ended_ = true;
  emit Ended();
}
