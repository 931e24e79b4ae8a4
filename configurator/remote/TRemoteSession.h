#pragma once
// The client side of the remote-configuration server as the command window and `pemuctl remote` use it: the
// server entry and its tokens, the token request and renewal, sending composed commands and asking for their
// status. Each exchange runs asynchronously on the caller's thread; the caller's waiter keeps its event loop
// running until the exchange has ended (the window under its progress overlay, the command line in a plain loop).

#include "TObjectSendCommand.h"
#include "TServerConnect.h"
#include "TServerEntity.h"
#include "paramDUT.h"

#include <QObject>
#include <QString>

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

class TSettingsStore;
class TTokenStore;

// Where the window shows an outcome's message.
enum class TRemoteField { None, ServerAddress, Login, Password, Grid };

struct TRemoteOutcome {
  bool Ok = false;  // the exchange ran and its reply was evaluated
  int Status = 0;   // last HTTP status; -1 when the exchange failed or timed out; 0 when nothing was sent
  QString Message;  // the text to show; empty: show nothing
  TRemoteField At = TRemoteField::None;
  bool AsMessageBox = false;  // token request failures: a message box with the caption "Error", not a balloon
};

// What the user typed in the server panel.
struct TRemoteCredentials {
  QString ServerAddress;  // without scheme
  QString Login;
  QString Password;           // never stored
  bool NeedSavePass = false;  // "Требовать пароль": tokens are not kept past this run
};

class TRemoteSession : public QObject {
  Q_OBJECT
 public:
  // Returns once `exchange` has ended (TServerConnect::Ended was emitted, or IsEnded() is already true).
  using TWaiter = std::function<void(TServerConnect& exchange)>;

  TRemoteSession(TTokenStore& tokens, TWaiter waiter, QObject* parent = nullptr);
  ~TRemoteSession() override;

  // A CA certificate file (PEM) trusted besides the system's, for a self-hosted server; empty: the system's only.
  void SetCaFile(const QString& path);
  // The longest silence of the server in every exchange; 30 s unless a test shortens it.
  void SetTimeoutMs(int ms);
  // The longest whole exchange; 60 s unless a test shortens it.
  void SetTotalLimitMs(int ms);

  // [SERVERS]: the first entry that is a server address ("CaFile" never is), its login and whether tokens are
  // kept; the tokens themselves come from the credential store.
  void Load(const TSettingsStore& settings);
  // Writes the entry ("Login:true" or "Login:false") and keeps or forgets the tokens in the credential store.
  // An empty server address writes nothing.
  void Save(TSettingsStore& settings, bool needSavePass) const;
  const TServerEntity& Entity() const { return entity_; }

  // Sends every Composed row of `rows` (DeviceNumber already set) to the server in `credentials`, asking for a
  // token first when needed. Only the rows sent are updated.
  TRemoteOutcome Send(const TRemoteCredentials& credentials, const std::vector<TObjectSendCommand*>& rows);
  // Asks for the status of every Pending row sent to this server; answered rows get their reply and column-2 text
  // in `replyTexts` (same order as `rows`, empty where nothing changed). A read reply is decoded into `params`.
  TRemoteOutcome Status(const TRemoteCredentials& credentials, const std::vector<TObjectSendCommand*>& rows,
                        std::vector<QString>& replyTexts, paramDUT& params);

 signals:
  // A token was had with the typed password: the caller need not keep the password any longer.
  void TokenObtained();

 private:
  struct TExchangeResult {
    int Status = -1;
    QByteArray Body;
    bool TokensDropped = false;
    bool Cancelled = false;
    bool RequestSent = false;
  };

  // Each gives the outcome to show when it fails, nothing when the caller may go on.
  std::optional<TRemoteOutcome> EnsureCredentials(const TRemoteCredentials& credentials);
  std::optional<TRemoteOutcome> RequestToken(const TRemoteCredentials& credentials);
  TExchangeResult RunServerRequest(int mode, const TServerRequest& request);
  // A send or status exchange that did not end with 200.
  TRemoteOutcome ExchangeFailure(const TExchangeResult& result);

  TTokenStore& tokens_;
  TWaiter waiter_;
  TServerEntity entity_;
  TConnectSettings connectSettings_;
};
