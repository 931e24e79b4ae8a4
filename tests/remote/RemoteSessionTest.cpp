// The client against the stand-in server over real HTTPS on 127.0.0.1.
#include "TRemoteSession.h"

#include "RemoteFrame.h"
#include "ServerSettings.h"
#include "TIniFile.h"
#include "TServerConnect.h"
#include "TSimServer.h"
#include "TTokenStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Compared verbatim, CR-LF breaks included, wherever the server refuses a token or its renewal, so
// any change to the session's text must be made here too.
const QString AuthenticationText =
    "Ошибка аутентификации на сервере\r\nВеедите логин\\пароль и\r\nпопробуйте ещё раз";
// Every composed row carries this device number. The first test looks the written value up in the
// server's sensor model under the same number with address 1, the address passed to
// BuildRemoteFrame below.
constexpr std::int64_t DeviceId = 123456;

// Given to every session as its way to wait for an exchange. It blocks by running a local event
// loop until Ended fires. The early return matters: an exchange that has already ended would never
// emit Ended again, and the loop would then sit out the full bound.
void WaitForEnd(TServerConnect& exchange) {
  if (exchange.IsEnded()) return;
  QEventLoop loop;
  QObject::connect(&exchange, &TServerConnect::Ended, &loop, &QEventLoop::quit);
  // The bound turns a hung exchange into a test failure instead of a test that never finishes.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a bound, far beyond any exchange here
  loop.exec();
}

// Builds a command row as the window would. It composes the setting with a fixed password and
// keeps the composed settings part, against which a write echo is later checked. It then wraps the
// data into the command line with sensor address 1 and speed "19200".
TObjectSendCommand Command(TRemoteSetting setting, const TRemoteInput& input) {
  const TRemoteCommand composed = ComposeRemoteCommand(setting, input, "rudobexa");
  TObjectSendCommand row;
  row.Settings = composed.Settings;
  row.DeviceNumber = static_cast<std::int32_t>(DeviceId);
  row.CommandText =
      BuildRemoteFrame(1, "19200", composed.ReplyLength, composed.SubCommand, "rudobexa", composed.Data);
  row.Description = QString::fromStdString(composed.Description);
  return row;
}

class RemoteSessionTest : public ::testing::Test {
 protected:
  // The certificates are made once for the whole suite in one temporary folder. The tests read
  // ca.pem, server.pem and server.key from it.
  static void SetUpTestSuite() {
    folder_ = new QTemporaryDir;
    std::string error;
    ASSERT_TRUE(MakeTestCertificates(folder_->path().toStdString(), error)) << error;
  }
  // Deleting the folder removes the certificates after the last test of the suite.
  static void TearDownTestSuite() { delete folder_; }

  // Every test starts with a fresh server on default options. Tests that need other options stop
  // it and call StartServer again.
  void SetUp() override {
    StartServer([](TSimServerOptions&) {});
  }

  // The single user matches the login and password in credentials_. The 10 ms delay makes each
  // line run a little after it is accepted, which is why rows are polled. adjust runs after the
  // defaults are set, so it can override any of them.
  void StartServer(const std::function<void(TSimServerOptions&)>& adjust) {
    server_ = std::make_unique<TSimServer>();
    TSimServerOptions options;
    options.Users = {{"operator", "secret"}};
    options.ReplyDelayMs = 10;
    options.CertFile = folder_->filePath("server.pem").toStdString();
    options.KeyFile = folder_->filePath("server.key").toStdString();
    adjust(options);
    ASSERT_TRUE(server_->Start(options)) << server_->ErrorText();
    credentials_.ServerAddress = QStringLiteral("127.0.0.1:%1").arg(server_->Port());
  }

  // Every session shares store_, so tokens saved by one session are found by the next. Without the
  // CA file the TLS handshake fails, which is the "unknown CA" case below.
  std::unique_ptr<TRemoteSession> NewSession() {
    auto session = std::make_unique<TRemoteSession>(store_, WaitForEnd);
    session->SetCaFile(CaFile());
    return session;
  }

  static QString CaFile() { return folder_->filePath("ca.pem"); }

  // Polls until no row is Pending any more; the device runs each line a few milliseconds after accepting it.
  std::vector<QString> PollUntilAnswered(TRemoteSession& session, const std::vector<TObjectSendCommand*>& rows) {
    // Each slot keeps the last non-empty text seen for its row. A text returned on one poll is not
    // lost when a later poll returns nothing for that row.
    std::vector<QString> texts(rows.size());
    // At most 100 polls 20 ms apart, so roughly two seconds plus request time before giving up
    // with rows still Pending.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::vector<QString> replyTexts;
      const TRemoteOutcome outcome = session.Status(credentials_, rows, replyTexts, params_);
      EXPECT_TRUE(outcome.Ok) << outcome.Message.toStdString();
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (!replyTexts[i].isEmpty()) texts[i] = replyTexts[i];
      // Polling stops as soon as no row is Pending, whether the rows were answered or ended some
      // other way.
      if (std::none_of(rows.begin(), rows.end(), [](auto* row) { return row->State == Pending; })) break;
      QThread::msleep(20);
    }
    return texts;
  }

  // A raw static pointer because the folder is created in SetUpTestSuite and must outlive every
  // test object.
  static QTemporaryDir* folder_;
  std::unique_ptr<TSimServer> server_;
  TMemoryTokenStore store_;
  // Members are constructed in declaration order, so store_ exists before the session that holds a
  // reference to it. The session starts with no server address; SetUp fills credentials_
  // afterwards.
  std::unique_ptr<TRemoteSession> session_ = NewSession();
  TRemoteCredentials credentials_{"", "operator", "secret", false};
  // Status decodes settings-read replies into this record, and the tests inspect it.
  paramDUT params_{};
};

QTemporaryDir* RemoteSessionTest::folder_ = nullptr;

// A read and a write go out in one Send. Both rows must be Pending, carry query ids and the
// accepting server's address. After polling, the read has filled parameter 12 and the write has
// reached the sensor model.
TEST_F(RemoteSessionTest, SendsAReadAndAWriteAndInterpretsTheirReplies) {
  TObjectSendCommand read = Command(RemoteReadSettings, {});
  TObjectSendCommand write = Command(RemoteFullTank, {"4000", -1});
  const TRemoteOutcome sent = session_->Send(credentials_, {&read, &write});
  ASSERT_TRUE(sent.Ok) << sent.Message.toStdString();
  EXPECT_EQ(session_->Entity().Login, "operator");
  EXPECT_EQ(session_->Entity().ServerAddress, credentials_.ServerAddress);
  for (const TObjectSendCommand* row : {&read, &write}) {
    EXPECT_EQ(row->State, Pending);
    EXPECT_GE(row->QueryId, TSimServer::FirstQueryId);
    EXPECT_EQ(row->ServerAddress, credentials_.ServerAddress);
  }

  const std::vector<QString> texts = PollUntilAnswered(*session_, {&read, &write});
  EXPECT_EQ(texts, (std::vector<QString>{"Настройки считаны", "Настройки записаны"}));
  EXPECT_EQ(read.State, Answered);
  EXPECT_EQ(write.State, Answered);
  EXPECT_TRUE(params_.Has(12));
  EXPECT_EQ(server_->Sensor(DeviceId, 1).Values().FullTank, 4000u);
}

// A 10 s access lifetime makes the session renew before every request. A single queued 401 on the
// send forces one renewal and one retry, which succeeds with a new access token.
TEST_F(RemoteSessionTest, RenewsAnExpiredTokenAndOnceAfterA401) {
  server_->Stop();
  // Below the 60 s margin: renewed before every request, yet valid at the server for the exchange that follows.
  StartServer([](TSimServerOptions& options) { options.AccessLifetimeS = 10; });
  TObjectSendCommand first = Command(RemoteReadSettings, {});
  ASSERT_TRUE(session_->Send(credentials_, {&first}).Ok);
  const QString firstToken = session_->Entity().AccessToken;

  server_->QueueFault("/devices/add/commandrequest", SimServerFaultUnauthorized);
  TObjectSendCommand second = Command(RemoteReadSettings, {});
  const TRemoteOutcome outcome = session_->Send(credentials_, {&second});
  EXPECT_TRUE(outcome.Ok) << outcome.Message.toStdString();
  EXPECT_EQ(second.State, Pending);
  EXPECT_NE(session_->Entity().AccessToken, firstToken);

  // A refresh token the server refuses is of no further use: the next send must ask for the password.
  server_->QueueFault("/refreshtoken", SimServerFaultUnauthorized);
  // After the refresh token is refused, it is dropped, the row never leaves Composed, and the user
  // is asked to log in again.
  TObjectSendCommand third = Command(RemoteReadSettings, {});
  const TRemoteOutcome refused = session_->Send(credentials_, {&third});
  EXPECT_EQ(refused.Message, AuthenticationText);
  EXPECT_TRUE(session_->Entity().RefreshToken.isEmpty());
  EXPECT_EQ(third.State, Composed);
}

// The fault is queued for two status requests, so the retry after renewal is refused as well. The
// session then gives up, clears both tokens and points at the address field; the row stays
// Pending.
TEST_F(RemoteSessionTest, A401AfterRenewalDropsTheTokensAndAsksForTheLoginAgain) {
  TObjectSendCommand row = Command(RemoteReadSettings, {});
  ASSERT_TRUE(session_->Send(credentials_, {&row}).Ok);
  server_->QueueFault("/devices/get/commandrequeststatus", SimServerFaultUnauthorized, 2);
  std::vector<QString> texts;
  const TRemoteOutcome outcome = session_->Status(credentials_, {&row}, texts, params_);
  EXPECT_EQ(outcome.Status, 401);
  EXPECT_EQ(outcome.Message, AuthenticationText);
  EXPECT_EQ(outcome.At, TRemoteField::ServerAddress);
  EXPECT_TRUE(session_->Entity().AccessToken.isEmpty());
  EXPECT_TRUE(session_->Entity().RefreshToken.isEmpty());
  EXPECT_EQ(row.State, Pending);
}

// Each case must leave the row Composed and the session without a server. Missing fields are
// reported at their own field without a box; a login the server rejects is shown in a box, tied to
// no field.
TEST_F(RemoteSessionTest, CredentialProblemsAreShownWhereTheyBelong) {
  TObjectSendCommand row = Command(RemoteReadSettings, {});
  struct Case {
    const char* name;
    TRemoteCredentials credentials;
    TRemoteField at;
    QString message;
    bool box;
  };
  // Captured once because credentials_ itself is not changed by these cases.
  const QString address = credentials_.ServerAddress;
  const Case cases[] = {
      {"no address",
       {"", "operator", "secret", false},
       TRemoteField::ServerAddress,
       "Не указан адрес сервера",
       false},
      {"no login", {address, "", "secret", false}, TRemoteField::Login, "Логин не указан", false},
      {"no password", {address, "operator", "", false}, TRemoteField::Password, "Пароль не указан", false},
      {"wrong password",
       {address, "operator", "wrong", false},
       TRemoteField::None,
       "Логин и пароль не опознаны сервером",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRemoteOutcome outcome = session_->Send(c.credentials, {&row});
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.At, c.at);
    EXPECT_EQ(outcome.Message, c.message);
    EXPECT_EQ(outcome.AsMessageBox, c.box);
    EXPECT_EQ(row.State, Composed);
    // Contrast with the first test, where a successful send gives the entity the address.
    EXPECT_TRUE(session_->Entity().ServerAddress.isEmpty());
  }
}

// Status is -1 where no HTTP reply arrived (a stall, a failed handshake) and the HTTP code
// otherwise. Every case shows the connection message in a box and leaves no address or token
// behind.
TEST_F(RemoteSessionTest, FailedOrUntrustedTokenExchangesChangeNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int status;
  };
  const Case cases[] = {
      {"stalled", [&] { server_->QueueFault("/gettoken", SimServerFaultStall); }, -1},
      {"redirect not followed", [&] { server_->QueueFault("/gettoken", SimServerFaultRedirect); }, 302},
      {"not JSON", [&] { server_->QueueFault("/gettoken", SimServerFaultMalformedJson); }, 200},
      {"keys missing", [&] { server_->QueueFault("/gettoken", SimServerFaultMissingKeys); }, 200},
      {"ill-typed", [&] { server_->QueueFault("/gettoken", SimServerFaultIllTyped); }, 200},
      {"server error", [&] { server_->QueueFault("/gettoken", SimServerFaultServerError); }, 500},
      {"unknown CA", [&] { session_->SetCaFile({}); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session per case, so tokens or a cleared CA file from one case cannot carry into the
    // next. The 500 ms timeout keeps the stall case short.
    session_ = NewSession();
    session_->SetTimeoutMs(500);
    c.arrange();
    TObjectSendCommand row = Command(RemoteReadSettings, {});
    const TRemoteOutcome outcome = session_->Send(credentials_, {&row});
    EXPECT_EQ(outcome.Status, c.status);
    EXPECT_EQ(outcome.Message, "Ошибка связи с сервером");
    EXPECT_TRUE(outcome.AsMessageBox);
    EXPECT_TRUE(session_->Entity().ServerAddress.isEmpty());
    EXPECT_TRUE(session_->Entity().AccessToken.isEmpty());
    EXPECT_EQ(row.State, Composed);
  }
}

// Any unusable reply to the send is reported as a server error at the address field. The row stays
// Composed, so it can be sent again.
TEST_F(RemoteSessionTest, BadSendRepliesLeaveTheRowComposedAndSaySo) {
  struct Case {
    const char* name;
    TSimServerFault fault;
    QString message;
  };
  const Case cases[] = {
      {"other device", SimServerFaultOtherDevice, "Ошибка на сервере"},
      {"not JSON", SimServerFaultMalformedJson, "Ошибка на сервере"},
      {"keys missing", SimServerFaultMissingKeys, "Ошибка на сервере"},
      {"ill-typed query id", SimServerFaultIllTyped, "Ошибка на сервере"},
      {"server error", SimServerFaultServerError, "Ошибка на сервере"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->QueueFault("/devices/add/commandrequest", c.fault);
    TObjectSendCommand row = Command(RemoteReadSettings, {});
    const TRemoteOutcome outcome = session_->Send(credentials_, {&row});
    EXPECT_FALSE(outcome.Ok);
    EXPECT_EQ(outcome.Message, c.message);
    EXPECT_EQ(outcome.At, TRemoteField::ServerAddress);
    EXPECT_EQ(row.State, Composed);
  }
}

// A connection dropped during the send must not be retried. The server sees exactly one request,
// the row stays Composed, and the error is reported without a box.
TEST_F(RemoteSessionTest, ASubmissionIsNeverSentTwice_aConnectionClosedBeforeTheReplyIsAConnectionError) {
  const std::string send = "/devices/add/commandrequest";
  server_->QueueFault(send, SimServerFaultDropConnection);
  TObjectSendCommand row = Command(RemoteReadSettings, {});
  const TRemoteOutcome outcome = session_->Send(credentials_, {&row});
  EXPECT_EQ(outcome.Status, -1);
  EXPECT_EQ(outcome.Message, "Ошибка связи с сервером");
  EXPECT_FALSE(outcome.AsMessageBox);
  EXPECT_EQ(row.State, Composed);
  EXPECT_EQ(server_->RequestsReceived(send), 1);

  // A status request may be repeated by the network layer, and is: the same fault costs it nothing.
  ASSERT_TRUE(session_->Send(credentials_, {&row}).Ok);
  // In contrast, the status request is repeated after the same drop. The server counts two
  // requests and the call still succeeds.
  const std::string status = "/devices/get/commandrequeststatus";
  server_->QueueFault(status, SimServerFaultDropConnection);
  std::vector<QString> texts;
  EXPECT_TRUE(session_->Status(credentials_, {&row}, texts, params_).Ok);
  EXPECT_EQ(server_->RequestsReceived(status), 2);
}

TEST_F(RemoteSessionTest, StalledOrTricklingExchangesEndWithTheConnectionMessage) {
  struct Case {
    const char* name;
    std::string path;
    TSimServerFault fault;
    bool send;
  };
  const Case cases[] = {
      {"send stalls", "/devices/add/commandrequest", SimServerFaultStall, true},
      {"send trickles", "/devices/add/commandrequest", SimServerFaultTrickle, true},
      {"status stalls", "/devices/get/commandrequeststatus", SimServerFaultStall, false},
      {"status trickles", "/devices/get/commandrequeststatus", SimServerFaultTrickle, false},
      {"renewal trickles", "/refreshtoken", SimServerFaultTrickle, false},
  };
  // This row is accepted once up front and serves all the status cases. It must still be Pending
  // after every one of them.
  TObjectSendCommand pending = Command(RemoteReadSettings, {});
  ASSERT_TRUE(session_->Send(credentials_, {&pending}).Ok);
  // Only the total limit may end these: the silence bound lies far beyond it, so an exchange that ends well before
  // the silence bound could have was ended by the limit (a trickle's bytes need not even reset the silence timer).
  constexpr int SilenceMs = 20000;
  session_->SetTimeoutMs(SilenceMs);
  session_->SetTotalLimitMs(1500);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->QueueFault(c.path, c.fault);
    // To reach the renewal path from a status call, the status request is first refused with 401.
    // The renewal that follows is the exchange that trickles.
    if (c.path == "/refreshtoken")
      server_->QueueFault("/devices/get/commandrequeststatus", SimServerFaultUnauthorized);
    TObjectSendCommand composed = Command(RemoteReadSettings, {});
    std::vector<QString> texts;
    QElapsedTimer elapsed;
    elapsed.start();
    const TRemoteOutcome outcome = c.send ? session_->Send(credentials_, {&composed})
                                          : session_->Status(credentials_, {&pending}, texts, params_);
    // Half the silence bound leaves room for slow machines while still proving that the 1.5 s
    // total limit ended the exchange.
    EXPECT_LT(elapsed.elapsed(), SilenceMs / 2);
    EXPECT_EQ(outcome.Status, -1);
    EXPECT_EQ(outcome.Message, "Ошибка связи с сервером");
    EXPECT_EQ(composed.State, Composed);
    EXPECT_EQ(pending.State, Pending);
  }
}

// The line is run at the server first, so a sound status reply would have moved the row. Each bad
// reply must leave it Pending with one empty text. A reply for another device is ignored quietly,
// with an empty message.
TEST_F(RemoteSessionTest, BadStatusRepliesKeepTheRowPending) {
  struct Case {
    const char* name;
    TSimServerFault fault;
    QString message;
  };
  const Case cases[] = {
      {"other device", SimServerFaultOtherDevice, ""},
      {"not JSON", SimServerFaultMalformedJson, "Ошибка на сервере"},
      {"keys missing", SimServerFaultMissingKeys, "Ошибка на сервере"},
      {"ill-typed query id", SimServerFaultIllTyped, "Ошибка на сервере"},
      {"server error", SimServerFaultServerError, "Ошибка на сервере"},
      {"redirect not followed", SimServerFaultRedirect, "Ошибка на сервере"},
  };
  TObjectSendCommand row = Command(RemoteReadSettings, {});
  ASSERT_TRUE(session_->Send(credentials_, {&row}).Ok);
  // Answered at the server, so a sound reply would have changed the row.
  const QDeadlineTimer bound(30000);
  while (server_->LinesRun() == 0 && !bound.hasExpired()) QThread::msleep(5);
  // Exactly one line run means the single read above was executed.
  ASSERT_EQ(server_->LinesRun(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->QueueFault("/devices/get/commandrequeststatus", c.fault);
    std::vector<QString> texts;
    const TRemoteOutcome outcome = session_->Status(credentials_, {&row}, texts, params_);
    EXPECT_EQ(outcome.Message, c.message);
    EXPECT_EQ(row.State, Pending);
    EXPECT_EQ(texts, std::vector<QString>{QString()});
  }
}

// Only a cancelled send warns that the server may already hold the commands. A cancelled renewal
// or status request just says it was interrupted.
TEST_F(RemoteSessionTest, ACancelledExchangeSaysWhetherTheCommandsMayHaveArrived) {
  TObjectSendCommand pending = Command(RemoteReadSettings, {});
  ASSERT_TRUE(session_->Send(credentials_, {&pending}).Ok);
  // Each session below starts from the stored tokens, so its exchange renews them first.
  TIniFile settings;
  // With false the store keeps the tokens, as the last test shows. Sessions loading these settings
  // therefore start with tokens that must be renewed.
  session_->Save(settings, false);
  struct Case {
    const char* name;
    std::string path;
    bool send;
    QString message;
  };
  const Case cases[] = {
      {"send under way", "/devices/add/commandrequest", true, "Отправка прервана: сервер мог уже принять команды"},
      {"renewal before the send", "/refreshtoken", true, "Запрос прерван"},
      {"status under way", "/devices/get/commandrequeststatus", false, "Запрос прерван"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The user cancels once the server holds the stalled request.
    const int before = server_->RequestsReceived(c.path);
    // This wait function replaces WaitForEnd. It pumps events, so the exchange keeps running,
    // until the server has received the stalled request. Only then does it cancel and wait for the
    // end.
    TRemoteSession session(store_, [&](TServerConnect& exchange) {
      QDeadlineTimer bound(30000);
      while (server_->RequestsReceived(c.path) == before && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      exchange.Cancel();
      WaitForEnd(exchange);
    });
    // Loaded tokens count as expired, so renewal comes first. That is how the "/refreshtoken" case
    // gets stalled before any send.
    session.Load(settings);
    session.SetCaFile(CaFile());
    server_->QueueFault(c.path, SimServerFaultStall);
    TObjectSendCommand composed = Command(RemoteReadSettings, {});
    std::vector<QString> texts;
    const TRemoteOutcome outcome =
        c.send ? session.Send(credentials_, {&composed}) : session.Status(credentials_, {&pending}, texts, params_);
    EXPECT_EQ(outcome.Status, -1);
    EXPECT_EQ(outcome.Message, c.message);
    EXPECT_EQ(composed.State, Composed);
    EXPECT_EQ(pending.State, Pending);
  }
}

// With the server gone, no HTTP reply arrives: status -1, the connection message without a box,
// and the row unchanged.
TEST_F(RemoteSessionTest, AServerThatIsGoneGivesMinusOneAndTheConnectionMessage) {
  TObjectSendCommand row = Command(RemoteReadSettings, {});
  ASSERT_TRUE(session_->Send(credentials_, {&row}).Ok);
  server_->Stop();
  std::vector<QString> texts;
  const TRemoteOutcome outcome = session_->Status(credentials_, {&row}, texts, params_);
  EXPECT_EQ(outcome.Status, -1);
  EXPECT_EQ(outcome.Message, "Ошибка связи с сервером");
  EXPECT_FALSE(outcome.AsMessageBox);
  EXPECT_EQ(row.State, Pending);
}

// The row's address no longer matches the session's server, so it is skipped. Status 0 with an
// empty message means no request was made at all.
TEST_F(RemoteSessionTest, RowsArePolledOnlyAtTheServerThatAcceptedThem) {
  TObjectSendCommand row = Command(RemoteReadSettings, {});
  ASSERT_TRUE(session_->Send(credentials_, {&row}).Ok);
  row.ServerAddress = "elsewhere.example";
  std::vector<QString> texts;
  const TRemoteOutcome outcome = session_->Status(credentials_, {&row}, texts, params_);
  EXPECT_EQ(outcome.Status, 0);  // nothing sent
  EXPECT_TRUE(outcome.Message.isEmpty());
  EXPECT_EQ(row.State, Pending);
}

// Rows saved with their server address come back in a new session. The echo is checked against the
// restored settings part, giving the written text.
TEST_F(RemoteSessionTest, APendingListRestoredInANewSessionGetsItsCommandsAndCheckedEchoes) {
  TObjectSendCommand write = Command(RemoteAveraging, {"25", -1});
  ASSERT_TRUE(session_->Send(credentials_, {&write}).Ok);
  TIniFile settings;
  session_->Save(settings, false);
  WritePendingList(settings, session_->Entity().ServerAddress, {&write});

  const std::unique_ptr<TRemoteSession> restarted = NewSession();
  restarted->Load(settings);
  EXPECT_EQ(restarted->Entity().Login, "operator");
  EXPECT_FALSE(restarted->Entity().RefreshToken.isEmpty());
  std::vector<TObjectSendCommand> rows = ReadPendingList(settings, restarted->Entity().ServerAddress);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].QueryId, write.QueryId);
  // With no password, the answer can only come from renewing the stored refresh token.
  credentials_.Password.clear();  // the stored tokens are enough
  const std::vector<QString> texts = PollUntilAnswered(*restarted, {&rows[0]});
  EXPECT_EQ(rows[0].CommandText, write.CommandText);
  EXPECT_EQ(texts, std::vector<QString>{"Настройки записаны"});
  // The renewal replaced the pair at the server; the store keeps the new one for the next start.
  EXPECT_EQ(store_.Read(restarted->Entity().ServerAddress, "operator")->RefreshToken,
            restarted->Entity().RefreshToken);
}

// The older line format holds the login, the password-saved flag, the access token and the refresh
// token. Load moves both tokens into the store and sets the expiry in the past.
TEST(RemoteSessionSettings, OldTokensMoveToTheStoreAndNeverBackToTheFile) {
  TMemoryTokenStore store;
  TRemoteSession session(store, WaitForEnd);
  TIniFile settings;
  settings.SetValue("SERVERS", "srv", "op:true:AT:RT");
  session.Load(settings);
  EXPECT_EQ(session.Entity().AccessToken, "AT");
  EXPECT_EQ(session.Entity().RefreshToken, "RT");
  EXPECT_TRUE(session.Entity().PasswordSaved);
  EXPECT_LT(session.Entity().TokenExpiry, QDateTime::currentDateTimeUtc());  // renewed before first use
  ASSERT_TRUE(store.Read("srv", "op").has_value());

  // Save writes only the login and the flag; the tokens stay in the store.
  session.Save(settings, false);
  EXPECT_EQ(settings.Value("SERVERS", "srv"), "op:true");
  EXPECT_EQ(store.Read("srv", "op")->RefreshToken, "RT");
  // With true the flag is written as false and the store entry is removed.
  session.Save(settings, true);
  EXPECT_EQ(settings.Value("SERVERS", "srv"), "op:false");
  EXPECT_FALSE(store.Read("srv", "op").has_value());

  // A session loading the rewritten settings finds neither a saved password nor tokens.
  TRemoteSession later(store, WaitForEnd);
  later.Load(settings);
  EXPECT_FALSE(later.Entity().PasswordSaved);
  EXPECT_TRUE(later.Entity().AccessToken.isEmpty());
}

}  // namespace
