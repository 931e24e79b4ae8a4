/*
 * Keeps tokens either in the system keychain, as one compact JSON text per server and login
 * holding both tokens, or in a hash in memory. MakeTokenStore probes the keychain once and picks
 * one of the two. RunJob makes keychain calls synchronous: each Read, Write and Remove waits in a
 * nested event loop, and other events of the thread run meanwhile.
 */
#include "TTokenStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString KeychainService = QStringLiteral("PEMURida");

// Both stores use this key; for example "host:443" and "op" give "host:443\nop".
QString EntryKey(const QString& serverAddress, const QString& login) {
  return serverAddress + QLatin1Char('\n') + login;
}

// Keychain jobs report asynchronously; the store's callers expect an answer, so each job runs in a local loop.
void RunJob(QKeychain::Job& job) {
  // The job lives on the stack, so it must not delete itself. The connection is made before start
  // so that finished ends the loop.
  job.setAutoDelete(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

class TKeychainTokenStore final : public TTokenStore {
 public:
  std::optional<TStoredTokens> Read(const QString& serverAddress, const QString& login) override {
    QKeychain::ReadPasswordJob job(KeychainService);
    job.setKey(EntryKey(serverAddress, login));
    RunJob(job);
    // Any error, including a missing entry, reads as no tokens.
    if (job.error() != QKeychain::NoError) return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(job.textData().toUtf8()).object();
    const QJsonValue access = object.value(QStringLiteral("access_token"));
    const QJsonValue refresh = object.value(QStringLiteral("refresh_token"));
    // Both values must be strings; a missing or malformed entry reads as none.
    if (!access.isString() || !refresh.isString()) return std::nullopt;
    return TStoredTokens{access.toString(), refresh.toString()};
  }

  bool Write(const QString& serverAddress, const QString& login, const TStoredTokens& tokens) override {
    QKeychain::WritePasswordJob job(KeychainService);
    job.setKey(EntryKey(serverAddress, login));
    const QJsonObject object{{QStringLiteral("access_token"), tokens.AccessToken},
                             {QStringLiteral("refresh_token"), tokens.RefreshToken}};
    job.setTextData(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    RunJob(job);
    // The caller learns of a failed write only through this result. Remove ignores errors.
    return job.error() == QKeychain::NoError;
  }

  void Remove(const QString& serverAddress, const QString& login) override {
    QKeychain::DeletePasswordJob job(KeychainService);
    job.setKey(EntryKey(serverAddress, login));
    RunJob(job);
  }
};

// A read of a key nobody writes: "not found" proves a working store, anything else that there is none to use.
bool KeychainAnswers() {
  QKeychain::ReadPasswordJob job(KeychainService);
  job.setKey(QStringLiteral("probe"));
  RunJob(job);
  const QKeychain::Error error = job.error();
  // Only these three errors count as having no usable store; "not found" or a successful read both
  // prove it works.
  return error != QKeychain::NoBackendAvailable && error != QKeychain::AccessDenied && error != QKeychain::OtherError;
}

}  // namespace

std::optional<TStoredTokens> TMemoryTokenStore::Read(const QString& serverAddress, const QString& login) {
  const auto entry = entries_.constFind(EntryKey(serverAddress, login));
  if (entry == entries_.constEnd()) return std::nullopt;
  return *entry;
}

bool TMemoryTokenStore::Write(const QString& serverAddress, const QString& login, const TStoredTokens& tokens) {
  entries_.insert(EntryKey(serverAddress, login), tokens);
  return true;
}

void TMemoryTokenStore::Remove(const QString& serverAddress, const QString& login) {
  entries_.remove(EntryKey(serverAddress, login));
}

std::unique_ptr<TTokenStore> MakeTokenStore() {
  if (KeychainAnswers()) return std::make_unique<TKeychainTokenStore>();
  return std::make_unique<TMemoryTokenStore>();
}
