#include "TServerConnect.h"

#include "ServerReplies.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <utility>

namespace {

constexpr int HttpOk = 200;
constexpr int HttpUnauthorized = 401;

QSslConfiguration SslConfiguration(const QString& caFile) {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  if (!caFile.isEmpty()) {
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    authorities += QSslCertificate::fromPath(caFile, QSsl::Pem);
    ssl.setCaCertificates(authorities);
  }
  return ssl;
}

}  // namespace

TServerConnect::TServerConnect(int mode, TServerEntity& entity, TServerRequest request, TConnectSettings settings,
                               QObject* parent)
    : QObject(parent),
      mode_(mode),
      entity_(entity),
      request_(std::move(request)),
      settings_(std::move(settings)),
      network_(new QNetworkAccessManager(this)) {}

TServerConnect::~TServerConnect() {
  if (!reply_) return;
  reply_->disconnect(this);  // no Ended from a half-destroyed exchange
  reply_->abort();
}

void TServerConnect::Start() {
  const bool renewFirst = mode_ == 0 && (entity_.AccessToken.isEmpty() ||
                                         QDateTime::currentDateTimeUtc() > entity_.TokenExpiry.toUTC());
  Post(renewFirst ? TStep::Renew : TStep::Request);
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
  const QByteArray authorization = renew         ? QByteArray()
                                   : mode_ == 1 ? request_.Authorization
                                                : "Token " + entity_.AccessToken.toUtf8();
  if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
  const QByteArray body = renew ? RefreshTokenBody(entity_.Login, entity_.RefreshToken) : request_.Body;

  oversized_ = false;
  reply_ = network_->post(request, body);
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    if (received > ServerReplyLimitBytes || total > ServerReplyLimitBytes) {
      oversized_ = true;
      reply_->abort();
    }
  });
  connect(reply_, &QNetworkReply::finished, this, &TServerConnect::OnFinished);
}

void TServerConnect::OnFinished() {
  QNetworkReply* reply = std::exchange(reply_, nullptr);
  reply->deleteLater();
  const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const bool answered = code.isValid() && !oversized_;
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
  status_ = status;
  ended_ = true;
  emit Ended();
}
