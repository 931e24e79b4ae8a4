/*
 * Carries the remote session: Load and Save move the server entry between the settings store and
 * the token store, and Send and Status run the two commands the window offers. Both pick the rows
 * that apply, then call EnsureCredentials, which asks for a token with the typed password through
 * RequestToken only when the held tokens belong to another login or server. They then run one
 * exchange through RunServerRequest and hand the reply to the reply decoders. Every exchange is a
 * TServerConnect working on entity_ itself, so a token renewal made inside it lands here directly.
 * Each public call returns a TRemoteOutcome telling the caller what to show and where.
 */
#include "TRemoteSession.h"

#include "ServerReplies.h"
#include "ServerSettings.h"
#include "TServerConnect.h"
#include "TSettingsStore.h"
#include "TTokenStore.h"
#include "TranslateMarkedText.h"

#include <utility>

namespace {

// Any moment in the past: tokens read from the store are renewed before their first use.
const QDateTime StoredTokenExpiry(QDate(1970, 1, 1), QTime(1, 1, 1, 1), Qt::UTC);

// Ok stays false, so an outcome built here is always a failure; with an empty message the caller
// stops but shows nothing. Status 0 means no exchange ran.
TRemoteOutcome Balloon(TRemoteField at, const QString& message, int status = 0) {
  TRemoteOutcome outcome;
  outcome.Status = status;
  outcome.Message = message;
  outcome.At = at;
  return outcome;
}

// Same as a balloon, but tied to no field and shown as a message box; only RequestToken uses it.
TRemoteOutcome ErrorBox(const QString& message, int status) {
  TRemoteOutcome outcome = Balloon(TRemoteField::None, message, status);
  outcome.AsMessageBox = true;
  return outcome;
}

}  // namespace

// `tokens` is held by reference and must outlive the session. `waiter` is called once per exchange
// and must return only after the exchange has ended.
TRemoteSession::TRemoteSession(TTokenStore& tokens, TWaiter waiter, QObject* parent)
    : QObject(parent), tokens_(tokens), waiter_(std::move(waiter)) {}

TRemoteSession::~TRemoteSession() = default;

// These setters change only later exchanges, because each TServerConnect gets its own copy of
// connectSettings_.
void TRemoteSession::SetCaFile(const QString& path) { connectSettings_.CaFile = path; }

void TRemoteSession::SetTimeoutMs(int ms) { connectSettings_.TimeoutMs = ms; }

void TRemoteSession::SetTotalLimitMs(int ms) { connectSettings_.TotalLimitMs = ms; }

// The entity is reset first, so a settings file without a server entry leaves no address, login or
// tokens from an earlier Load.
void TRemoteSession::Load(const TSettingsStore& settings) {
  entity_ = TServerEntity{};
  // A CA file named in the settings replaces one set before; an empty one keeps it.
  const QString caFile = ReadCaFile(settings);
  if (!caFile.isEmpty()) connectSettings_.CaFile = caFile;
  const std::optional<TServerEntry> entry = ReadServerEntry(settings);
  if (!entry) return;
  entity_.ServerAddress = entry->ServerAddress;
  entity_.Login = entry->Login;
  entity_.PasswordSaved = entry->PasswordSaved;
  entity_.TokenExpiry = StoredTokenExpiry;
  if (!entity_.PasswordSaved) return;

  // Tokens are looked for only when the entry says they are kept. Tokens still held in the
  // settings entry are used only when the store has none for this server and login, and they are
  // then copied into the store.
  std::optional<TStoredTokens> stored = tokens_.Read(entity_.ServerAddress, entity_.Login);
  const bool legacy = !entry->LegacyAccessToken.isEmpty() || !entry->LegacyRefreshToken.isEmpty();
  if (!stored && legacy) {
    stored = TStoredTokens{entry->LegacyAccessToken, entry->LegacyRefreshToken};
    tokens_.Write(entity_.ServerAddress, entity_.Login, *stored);
  }
  if (!stored) return;
  entity_.AccessToken = stored->AccessToken;
  entity_.RefreshToken = stored->RefreshToken;
}

// `needSavePass` true means the tokens must not outlive this run, so they are removed from the
// store. The entry records the opposite flag.
void TRemoteSession::Save(TSettingsStore& settings, bool needSavePass) const {
  if (entity_.ServerAddress.isEmpty()) return;
  WriteServerEntry(settings, entity_.ServerAddress, entity_.Login, !needSavePass);
  const bool haveTokens = !entity_.AccessToken.isEmpty() || !entity_.RefreshToken.isEmpty();
  if (!needSavePass && haveTokens)
    tokens_.Write(entity_.ServerAddress, entity_.Login, {entity_.AccessToken, entity_.RefreshToken});
  else
    tokens_.Remove(entity_.ServerAddress, entity_.Login);
}

TRemoteOutcome TRemoteSession::Send(const TRemoteCredentials& credentials,
                                    const std::vector<TObjectSendCommand*>& rows) {
  // Only Composed rows that have a command line are sent. With none, an empty outcome returns
  // before credentials are checked.
  std::vector<TObjectSendCommand*> sent;
  for (TObjectSendCommand* row : rows)
    if (row && row->State == Composed && !row->CommandText.empty()) sent.push_back(row);
  if (sent.empty()) return {};
  if (credentials.ServerAddress.isEmpty()) return Balloon(TRemoteField::ServerAddress, tr("Не указан адрес сервера"));
  // Once this passes, entity_.ServerAddress equals the typed address, and that is the address the
  // send exchange uses.
  if (std::optional<TRemoteOutcome> failure = EnsureCredentials(credentials)) return *failure;

  TServerRequest request;
  request.Resource = QStringLiteral("/devices/add/commandrequest");
  request.Body = SendBody(sent);
  // The server acts on every copy it gets, so a silent resend by the network layer would run the
  // commands twice.
  request.SendOnce = true;
  const TExchangeResult result = RunServerRequest(0, request);
  // The rows stay Composed: without the reply there is no query id to ask about.
  if (result.Cancelled && result.RequestSent)
    return Balloon(TRemoteField::ServerAddress, tr("Отправка прервана: сервер мог уже принять команды"),
                   result.Status);
  // This also covers -1, when no complete reply arrived.
  if (result.Status != HttpOk) return ExchangeFailure(result);
  // The accepting server's address is passed with the rows, and Status later polls a row only at
  // that address.
  if (!ApplySendReply(result.Body, sent, entity_.ServerAddress))
    return Balloon(TRemoteField::ServerAddress, tr("Ошибка на сервере"), result.Status);
  TRemoteOutcome outcome;
  outcome.Ok = true;
  outcome.Status = result.Status;
  return outcome;
}

// replyTexts is sized to rows before any early return so its indexes always match. polledAt maps
// each polled row back to its index: rows [A Pending, B Composed, C Pending] give polled [A, C]
// and polledAt [0, 2], so B's text stays empty.
TRemoteOutcome TRemoteSession::Status(const TRemoteCredentials& credentials,
                                      const std::vector<TObjectSendCommand*>& rows, std::vector<QString>& replyTexts,
                                      paramDUT& params) {
  replyTexts.assign(rows.size(), QString());
  if (credentials.ServerAddress.isEmpty()) return Balloon(TRemoteField::ServerAddress, tr("Не указан адрес сервера"));
  std::vector<TObjectSendCommand*> polled;
  std::vector<std::size_t> polledAt;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    TObjectSendCommand* row = rows[i];
    // A row accepted by another server is skipped: its query id means nothing here.
    if (!row || row->State != Pending || row->ServerAddress != credentials.ServerAddress) continue;
    polled.push_back(row);
    polledAt.push_back(i);
  }
  if (polled.empty()) return {};
  if (std::optional<TRemoteOutcome> failure = EnsureCredentials(credentials)) return *failure;

  TServerRequest request;
  request.Resource = QStringLiteral("/devices/get/commandrequeststatus");
  request.Body = StatusBody(polled);
  const TExchangeResult result = RunServerRequest(0, request);
  if (result.Status != HttpOk) return ExchangeFailure(result);
  std::vector<QString> polledTexts;
  const bool wellFormed = ApplyStatusReply(result.Body, polled, polledTexts, params);
  // The Qt-free reply decoder answers in Russian; the window's translator makes it English, pemuctl has none.
  for (std::size_t i = 0; i < polled.size(); ++i)
    replyTexts[polledAt[i]] = TranslateMarkedText("RemoteReply", polledTexts[i]);
  if (!wellFormed) return Balloon(TRemoteField::ServerAddress, tr("Ошибка на сервере"), result.Status);
  TRemoteOutcome outcome;
  outcome.Ok = true;
  outcome.Status = result.Status;
  return outcome;
}

// Tokens in hand are enough only for the same login and server; the typed password is not checked
// then. Either token will do, because the exchange can renew with the refresh token.
std::optional<TRemoteOutcome> TRemoteSession::EnsureCredentials(const TRemoteCredentials& credentials) {
  const bool haveTokens = !entity_.AccessToken.isEmpty() || !entity_.RefreshToken.isEmpty();
  if (haveTokens && entity_.Login == credentials.Login && entity_.ServerAddress == credentials.ServerAddress)
    return std::nullopt;
  if (credentials.Login.isEmpty()) return Balloon(TRemoteField::Login, tr("Логин не указан"));
  if (credentials.Password.isEmpty()) return Balloon(TRemoteField::Password, tr("Пароль не указан"));
  return RequestToken(credentials);
}

// Mode 1 posts to the typed address with the Basic header as given and never renews. On success
// the whole entity is replaced; the tokens reach the store only through Save or a later renewal.
std::optional<TRemoteOutcome> TRemoteSession::RequestToken(const TRemoteCredentials& credentials) {
  TServerRequest request;
  request.Resource = QStringLiteral("/gettoken");
  request.ServerAddress = credentials.ServerAddress;
  request.Authorization =
      "Basic " + (credentials.Login + QLatin1Char(':') + credentials.Password).toUtf8().toBase64();
  const TExchangeResult result = RunServerRequest(1, request);
  // A cancelled request gives an outcome with no message, so the caller stops without a box.
  if (result.Cancelled) return Balloon(TRemoteField::None, QString(), result.Status);  // the user's choice: no box
  if (result.Status == HttpUnauthorized) return ErrorBox(tr("Логин и пароль не опознаны сервером"), result.Status);
  const std::optional<TTokenReply> tokens =
      result.Status == HttpOk ? ParseTokenReply(result.Body, QDateTime::currentDateTimeUtc()) : std::nullopt;
  if (!tokens) return ErrorBox(tr("Ошибка связи с сервером"), result.Status);

  entity_.ServerAddress = credentials.ServerAddress;
  entity_.Login = credentials.Login;
  entity_.AccessToken = tokens->AccessToken;
  entity_.RefreshToken = tokens->RefreshToken;
  entity_.TokenExpiry = tokens->Expiry;
  entity_.PasswordSaved = !credentials.NeedSavePass;
  emit TokenObtained();
  return std::nullopt;
}

// The refresh token is noted beforehand so that a renewal made during the exchange can be detected
// afterwards.
TRemoteSession::TExchangeResult TRemoteSession::RunServerRequest(int mode, const TServerRequest& request) {
  const QString refreshBefore = entity_.RefreshToken;
  TServerConnect exchange(mode, entity_, request, connectSettings_);
  exchange.Start();
  waiter_(exchange);
  // A renewal replaces the pair at the server; a kept pair that is not replaced too is dead at the next start.
  if (entity_.PasswordSaved && !entity_.RefreshToken.isEmpty() && entity_.RefreshToken != refreshBefore)
    tokens_.Write(entity_.ServerAddress, entity_.Login, {entity_.AccessToken, entity_.RefreshToken});
  // A waiter that returned early leaves the exchange unfinished: that is a failure, not a reply.
  if (!exchange.IsEnded()) return {};
  // The default result has Status -1 and is not marked cancelled, so ExchangeFailure reports it as
  // a communication error.
  return {exchange.Status(), exchange.ReplyBody(), exchange.TokensDropped(), exchange.Cancelled(),
          exchange.RequestSent()};
}

// Checks run in this order: cancellation first, then a rejected or dropped token. Clearing both
// tokens makes the next EnsureCredentials ask for the password. A negative status means no reply
// arrived; anything else is a server error.
TRemoteOutcome TRemoteSession::ExchangeFailure(const TExchangeResult& result) {
  if (result.Cancelled) return Balloon(TRemoteField::ServerAddress, tr("Запрос прерван"), result.Status);
  if (result.Status == HttpUnauthorized || result.TokensDropped) {
    entity_.AccessToken.clear();
    entity_.RefreshToken.clear();
    return Balloon(TRemoteField::ServerAddress,
                   tr("Ошибка аутентификации на сервере\r\nВеедите логин\\пароль и\r\nпопробуйте ещё раз"),
                   result.Status);
  }
  if (result.Status < 0) return Balloon(TRemoteField::ServerAddress, tr("Ошибка связи с сервером"), result.Status);
  return Balloon(TRemoteField::ServerAddress, tr("Ошибка на сервере"), result.Status);
}
