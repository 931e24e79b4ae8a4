#pragma once
// Where the server tokens live between runs: the system's credential store, or memory alone when there is none
// (and in tests). Never the settings file.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

struct TStoredTokens {
  QString AccessToken;
  QString RefreshToken;
};

class TTokenStore {
 public:
  virtual ~TTokenStore() = default;
  virtual std::optional<TStoredTokens> Read(const QString& serverAddress, const QString& login) = 0;
  virtual bool Write(const QString& serverAddress, const QString& login, const TStoredTokens& tokens) = 0;
  virtual void Remove(const QString& serverAddress, const QString& login) = 0;
};

class TMemoryTokenStore final : public TTokenStore {
 public:
  std::optional<TStoredTokens> Read(const QString& serverAddress, const QString& login) override;
  bool Write(const QString& serverAddress, const QString& login, const TStoredTokens& tokens) override;
  void Remove(const QString& serverAddress, const QString& login) override;

 private:
  QHash<QString, TStoredTokens> entries_;  // by server address and login
};

// The system's credential store when one answers, else a memory store.
std::unique_ptr<TTokenStore> MakeTokenStore();
