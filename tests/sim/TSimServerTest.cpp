// The stand-in server over real HTTPS on 127.0.0.1: tokens, command submission and status, remote sensors that
// really change, queued faults, and its certificates.

#include "TSimServer.h"
#include "TSimServerTestClient.h"

#include "PasswordCodec.h"
#include "RemoteFrame.h"
#include "RemoteReply.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// Every send and status in these tests targets this id. Options() adds no devices, yet sends to
// this id answer "ok", so the tests rely on the server accepting it without configuration.
constexpr std::int64_t Device = 123456;
// Upper bound for every poll and future wait, so a server that never completes fails the test
// instead of leaving it waiting.
constexpr int EventBoundMs = 5000;
const std::string Login = "operator";
// The colon and space check that the server splits the decoded Basic credentials at the first
// colon only; GetToken with this password must still get 200.
const std::string Password = "s3cret:with colon";

// Builds the frame for one settings write. When `settings` is given, it receives the values the
// command carries, so InterpretReply can check the reply against what was written.
std::string WriteLine(TRemoteSetting setting, const std::string& value, ParamDUTWrite* settings = nullptr) {
  const TRemoteCommand command = ComposeRemoteCommand(setting, {.Text = value}, DefaultSensorPasswordText);
  if (settings) *settings = command.Settings;
  return BuildRemoteFrame(1, "19200", command.ReplyLength, command.SubCommand, DefaultSensorPasswordText,
                          command.Data);
}

// The read takes no values, so its reply is interpreted against an empty ParamDUTWrite.
std::string ReadLine() {
  const TRemoteCommand command = ComposeRemoteCommand(RemoteReadSettings, {}, DefaultSensorPasswordText);
  return BuildRemoteFrame(1, "19200", command.ReplyLength, command.SubCommand, DefaultSensorPasswordText,
                          command.Data);
}

// The first device element of a command reply.
const TSimJson* FirstDevice(const TServerAnswer& answer) {
  // Each missing level yields nullptr instead of throwing, so tests can ASSERT on the result.
  const TSimJson* devices = answer.Json ? answer.Json->Find("devices") : nullptr;
  return devices && !devices->Items.empty() ? &devices->Items[0] : nullptr;
}

std::string Text(const TSimJson* value) { return value && value->Kind == TSimJson::String ? value->Text : "<none>"; }

// Returns 0 when the id is missing or not an integer.
std::int64_t QueryIdOf(const TServerAnswer& answer) {
  const TSimJson* device = FirstDevice(answer);
  const TSimJson* id = device ? device->Find("query_id") : nullptr;
  return id ? id->AsInt64().value_or(0) : 0;
}

// The first command entry of a status reply's first query.
const TSimJson* FirstCommand(const TServerAnswer& answer) {
  const TSimJson* device = FirstDevice(answer);
  const TSimJson* queries = device ? device->Find("queries") : nullptr;
  if (!queries || queries->Items.empty()) return nullptr;
  const TSimJson* commands = queries->Items[0].Find("commands");
  return commands && !commands->Items.empty() ? &commands->Items[0] : nullptr;
}

// Certificates are made once per suite in a fresh temporary directory; each test starts its own
// server and client against them.
class TSimServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp fills the trailing XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/pemu-server-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    CertDir = pattern;
    std::string error;
    ASSERT_TRUE(MakeTestCertificates(CertDir, error)) << error;
  }
  static void TearDownTestSuite() { fs::remove_all(CertDir); }

  static TSimServerOptions Options() {
    TSimServerOptions options;
    // A second user with a different password lets tests check that a password or refresh token
    // only works for its own login.
    options.Users = {{Login, Password}, {"second", "other"}};
    // A short delay: commands complete soon after they are sent, and WaitForCompleted polls for
    // that.
    options.ReplyDelayMs = 20;
    options.CertFile = CertDir / "server.pem";
    options.KeyFile = CertDir / "server.key";
    return options;
  }

  void StartServer(const TSimServerOptions& options = Options()) {
    ASSERT_TRUE(Server.Start(options)) << Server.ErrorText();
    // The client is built after Start so that Port() is known. It trusts only the suite's CA.
    Client = std::make_unique<TSimServerTestClient>(Server.Port(), CertDir / "ca.pem");
  }

  // An empty string on failure; requests made with it then get 401.
  std::string Token() { return AccessTokenOf(Client->GetToken(Login, Password)); }

  // Polls the query's status until its command has run, within the bound.
  TServerAnswer WaitForCompleted(std::int64_t queryId, const std::string& token) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(EventBoundMs);
    TServerAnswer answer;
    do {
      answer = Client->Status(Device, queryId, token);
      if (Text(FirstCommand(answer) ? FirstCommand(answer)->Find("status") : nullptr) == "completed") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (TClock::now() < deadline);
    // The last answer is returned even after the deadline, so the caller's checks show the state
    // the query was left in.
    return answer;
  }

  inline static fs::path CertDir;
  TSimServer Server;
  std::unique_ptr<TSimServerTestClient> Client;
};

TEST_F(TSimServerTest, Certificates_chainVerifiesFor127001AndKeyIsOwnerOnly) {
  auto load = [](const fs::path& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    X509* cert = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file) std::fclose(file);
    return cert;
  };
  X509* ca = load(CertDir / "ca.pem");
  X509* server = load(CertDir / "server.pem");
  ASSERT_TRUE(ca && server);
  // 1 means the CA certificate is marked as a certification authority; 0 for the server
  // certificate means it cannot sign others.
  EXPECT_EQ(X509_check_ca(ca), 1);
  EXPECT_EQ(X509_check_ca(server), 0);
  for (const auto& [ip, valid] : {std::pair{"127.0.0.1", true}, std::pair{"127.0.0.2", false}}) {
    SCOPED_TRACE(ip);
    X509_STORE* store = X509_STORE_new();
    X509_STORE_add_cert(store, ca);
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    X509_STORE_CTX_init(context, store, server, nullptr);
    X509_VERIFY_PARAM_set1_ip_asc(X509_STORE_CTX_get0_param(context), ip);
    // Also requires the certificate to be fit for TLS server use, as an HTTPS client would.
    X509_VERIFY_PARAM_set_purpose(X509_STORE_CTX_get0_param(context), X509_PURPOSE_SSL_SERVER);
    EXPECT_EQ(X509_verify_cert(context) == 1, valid);
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
  }
  X509_free(ca);
  X509_free(server);
  struct stat key {};
  ASSERT_EQ(stat((CertDir / "server.key").c_str(), &key), 0);
  // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner alone.
  EXPECT_EQ(key.st_mode & 0777, 0600u);
  EXPECT_TRUE(TestCertificatesUsable(CertDir));
  // A directory with no certificates must be reported as unusable.
  EXPECT_FALSE(TestCertificatesUsable(CertDir / "missing"));
}

// A second, independent CA: a client that trusts only that CA must fail the handshake, so there is
// no HTTP answer and Status stays -1.
TEST_F(TSimServerTest, ClientTrustingAnotherCa_isRefused) {
  StartServer();
  char pattern[] = "/tmp/pemu-server-other-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string error;
  ASSERT_TRUE(MakeTestCertificates(pattern, error)) << error;
  TSimServerTestClient stranger(Server.Port(), fs::path(pattern) / "ca.pem");
  EXPECT_EQ(stranger.GetToken(Login, Password).Status, -1);
  fs::remove_all(pattern);
}

TEST_F(TSimServerTest, GetToken_onlyForAKnownLoginAndItsPassword) {
  StartServer();
  const TServerAnswer good = Client->GetToken(Login, Password);
  ASSERT_EQ(good.Status, 200);
  EXPECT_NE(AccessTokenOf(good), "");
  EXPECT_EQ(good.Json->Find("refresh_token")->Kind, TSimJson::String);
  EXPECT_EQ(good.Json->Find("expires_in")->AsInt64(), 3600);
  EXPECT_EQ(Client->GetToken(Login, "wrong").Status, 401);
  // A known login with another user's password is refused: the password must belong to that login.
  EXPECT_EQ(Client->GetToken("second", Password).Status, 401);
  EXPECT_EQ(Client->GetToken("nobody", Password).Status, 401);
  EXPECT_EQ(Client->Post("/gettoken", "", "").Status, 401);
  // A Basic header whose payload does not decode is refused with 401, the same as a missing
  // header.
  EXPECT_EQ(Client->Post("/gettoken", "", "Basic !!!!").Status, 401);
}

TEST_F(TSimServerTest, Refresh_replacesBothTokensForItsOwnClientOnly) {
  StartServer();
  const TServerAnswer first = Client->GetToken(Login, Password);
  const std::string oldAccess = AccessTokenOf(first);
  const std::string oldRefresh = first.Json->Find("refresh_token")->Text;
  // The refusal must not spend the token: the refresh under the right login on the next step still
  // succeeds with it.
  EXPECT_EQ(Client->Refresh("second", oldRefresh).Status, 401);

  const TServerAnswer renewed = Client->Refresh(Login, oldRefresh);
  ASSERT_EQ(renewed.Status, 200);
  const std::string newAccess = AccessTokenOf(renewed);
  EXPECT_NE(newAccess, oldAccess);
  // The old refresh token is spent and the old access token revoked; only the new pair works.
  EXPECT_EQ(Client->Refresh(Login, oldRefresh).Status, 401);
  EXPECT_EQ(Client->Status(Device, 1, oldAccess).Status, 401);
  EXPECT_EQ(Client->Status(Device, 1, newAccess).Status, 200);
  // A body without client_id or refresh_token is malformed (400), not unauthorized.
  EXPECT_EQ(Client->Post("/refreshtoken", "{}", "").Status, 400);
}

TEST_F(TSimServerTest, ExpiredTokens_areRefused) {
  TSimServerOptions options = Options();
  // With zero lifetimes the tokens are already expired when issued, yet issuing them still returns
  // 200.
  options.AccessLifetimeS = 0;
  options.RefreshLifetimeS = 0;
  StartServer(options);
  const TServerAnswer token = Client->GetToken(Login, Password);
  ASSERT_EQ(token.Status, 200);
  EXPECT_EQ(Client->Send(Device, ReadLine(), AccessTokenOf(token)).Status, 401);
  EXPECT_EQ(Client->Refresh(Login, token.Json->Find("refresh_token")->Text).Status, 401);
}

TEST_F(TSimServerTest, DeviceRequests_withoutAValidToken_get401) {
  StartServer();
  const std::string token = Token();
  for (const std::string& authorization :
       std::vector<std::string>{"", "Token ", "Token bogus", "Bearer " + token, "Basic " + token}) {
    SCOPED_TRACE(authorization);
    EXPECT_EQ(Client->Post("/devices/add/commandrequest", R"({"devices":[]})", authorization).Status, 401);
    EXPECT_EQ(Client->Post("/devices/get/commandrequeststatus", R"({"devices":[]})", authorization).Status, 401);
  }
}

TEST_F(TSimServerTest, WriteThenRead_runOnTheRemoteSensorAndReadBackAsTheConfiguratorDoes) {
  StartServer();
  const std::string token = Token();
  ParamDUTWrite written{};
  const std::string write = WriteLine(RemoteFullTank, "23456", &written);

  const TServerAnswer sent = Client->Send(Device, write, token);
  ASSERT_EQ(sent.Status, 200);
  const TSimJson* device = FirstDevice(sent);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->Find("device_id")->AsInt64(), Device);
  EXPECT_EQ(Text(device->Find("result")), "ok");
  // The reply echoes the sent line unchanged.
  EXPECT_EQ(Text(device->Find("commands")->Items[0].Find("command")), write);
  const std::int64_t writeQuery = QueryIdOf(sent);
  EXPECT_GE(writeQuery, TSimServer::FirstQueryId);

  const TServerAnswer writeDone = WaitForCompleted(writeQuery, token);
  const TSimJson* done = FirstCommand(writeDone);
  ASSERT_TRUE(done);
  EXPECT_EQ(Text(done->Find("status")), "completed");
  EXPECT_EQ(Text(done->Find("query")), write);
  EXPECT_EQ(Text(done->Find("result")), "ok");
  paramDUT params;
  // The reply is decoded against the written values, just as the configurator decodes it; the
  // expected text is the configurator's settings-written message.
  EXPECT_EQ(InterpretReply(Text(done->Find("reply")), written, params).Text, "Настройки записаны");
  // The server's own sensor state now holds the value, not just a reply that claims it.
  EXPECT_EQ(Server.Sensor(Device, 1).Values().FullTank, 23456u);

  const TServerAnswer readSent = Client->Send(Device, ReadLine(), token);
  const std::int64_t readQuery = QueryIdOf(readSent);
  // Ids run on past 2^32: a client that keeps 32 bits sees another query.
  EXPECT_EQ(readQuery, writeQuery + 1);
  EXPECT_GT(readQuery, std::int64_t{1} << 32);
  const TServerAnswer readDone = WaitForCompleted(readQuery, token);
  const TSimJson* read = FirstCommand(readDone);
  ASSERT_TRUE(read);
  ParamDUTWrite none{};
  EXPECT_EQ(InterpretReply(Text(read->Find("reply")), none, params).Text, "Настройки считаны");
  EXPECT_EQ(params.FullTank, 23456u);
  // Exactly two lines ran: the write and the read.
  EXPECT_EQ(Server.LinesRun(), 2u);
}

TEST_F(TSimServerTest, Send_unknownDeviceOrNotAnS485Line_isNotOk) {
  StartServer();
  // Four entries: an unknown device, a line that is not an S485 frame, an empty command list, and
  // the known id written as 123456.0, which is still accepted.
  const std::string body = R"({"devices":[)"
                           R"({"device_id":999999,"commands":[{"command":")" +
                           ReadLine() +
                           R"("}]},)"
                           R"({"device_id":123456,"commands":[{"command":"AT+RESET;"}]},)"
                           R"({"device_id":123456,"commands":[]},)"
                           R"({"device_id":123456.0,"commands":[{"command":")" +
                           ReadLine() + R"("}]}]})";
  const TServerAnswer answer = Client->Post("/devices/add/commandrequest", body, "Token " + Token());
  ASSERT_EQ(answer.Status, 200);
  const std::vector<TSimJson>& devices = answer.Json->Find("devices")->Items;
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(Text(devices[0].Find("result")), "error");
  EXPECT_EQ(Text(devices[1].Find("result")), "error");
  EXPECT_EQ(Text(devices[2].Find("result")), "error");
  EXPECT_EQ(Text(devices[3].Find("result")), "ok");
  // Truncated JSON fails the whole request with 400, not with per-device errors.
  EXPECT_EQ(Client->Post("/devices/add/commandrequest", "{\"devices\":", "Token " + Token()).Status, 400);
}

TEST_F(TSimServerTest, Status_pendingUntilDueAndNotOkForAnotherDevicesOrUnknownQuery) {
  TSimServerOptions options = Options();
  // A one-minute delay keeps the command pending for the whole test.
  options.ReplyDelayMs = 60'000;
  // A second known device, so the error asked for under 654321 comes from the query belonging to
  // another device, not from an unknown device.
  options.Devices[654321] = {};
  StartServer(options);
  const std::string token = Token();
  const std::int64_t query = QueryIdOf(Client->Send(Device, ReadLine(), token));
  const TServerAnswer pending = Client->Status(Device, query, token);
  EXPECT_EQ(Text(FirstDevice(pending)->Find("result")), "ok");
  EXPECT_EQ(Text(FirstCommand(pending)->Find("status")), "pending");
  EXPECT_EQ(Text(FirstDevice(Client->Status(654321, query, token))->Find("result")), "error");
  EXPECT_EQ(Text(FirstDevice(Client->Status(Device, query + 1, token))->Find("result")), "error");
  // Pending commands are not run early: no line has run yet.
  EXPECT_EQ(Server.LinesRun(), 0u);
}

TEST_F(TSimServerTest, LineTheDeviceCannotParse_completesWithError) {
  StartServer();
  const std::string token = Token();
  // A line shaped like a device command but with content the device rejects still completes; its
  // result is "error".
  const TServerAnswer answer = WaitForCompleted(QueryIdOf(Client->Send(Device, "S485=1:2;", token)), token);
  const TSimJson* done = FirstCommand(answer);
  ASSERT_TRUE(done);
  EXPECT_EQ(Text(done->Find("result")), "error");
}

TEST_F(TSimServerTest, QueuedFaults_replaceOrSpoilTheNextAnswer) {
  StartServer();
  const std::string token = Token();
  const int port = Server.Port();
  const struct {
    const char* Path;
    TSimServerFault Fault;
    std::function<void(const TServerAnswer&)> Check;
  } cases[] = {
      {"/gettoken", SimServerFaultUnauthorized, [](const TServerAnswer& a) { EXPECT_EQ(a.Status, 401); }},
      {"/devices/add/commandrequest", SimServerFaultServerError,
       [](const TServerAnswer& a) { EXPECT_EQ(a.Status, 500); }},
      {"/devices/add/commandrequest", SimServerFaultMalformedJson,
       [](const TServerAnswer& a) {
         EXPECT_EQ(a.Status, 200);
         EXPECT_FALSE(a.Json);
       }},
      {"/gettoken", SimServerFaultRedirect,
       [port](const TServerAnswer& a) {
         EXPECT_EQ(a.Status, 302);
         EXPECT_EQ(a.Location, "https://127.0.0.2:" + std::to_string(port) + "/gettoken");
       }},
      {"/devices/add/commandrequest", SimServerFaultOtherDevice,
       [](const TServerAnswer& a) {
         EXPECT_EQ(Text(FirstDevice(a)->Find("result")), "ok");
         // The answer is well formed but names a device other than the one asked for.
         EXPECT_NE(FirstDevice(a)->Find("device_id")->AsInt64(), Device);
       }},
      {"/gettoken", SimServerFaultMissingKeys,
       [](const TServerAnswer& a) {
         ASSERT_TRUE(a.Json);
         EXPECT_EQ(a.Json->Kind, TSimJson::Object);
         EXPECT_EQ(a.Json->Find("access_token"), nullptr);
       }},
      {"/devices/add/commandrequest", SimServerFaultMissingKeys,
       [](const TServerAnswer& a) {
         EXPECT_EQ(FirstDevice(a)->Find("result"), nullptr);
         EXPECT_EQ(FirstDevice(a)->Find("query_id"), nullptr);
       }},
      {"/gettoken", SimServerFaultIllTyped,
       [](const TServerAnswer& a) { EXPECT_EQ(a.Json->Find("expires_in")->Kind, TSimJson::String); }},
      {"/devices/add/commandrequest", SimServerFaultIllTyped,
       [](const TServerAnswer& a) { EXPECT_EQ(FirstDevice(a)->Find("query_id")->Kind, TSimJson::String); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Path) + " fault " + std::to_string(c.Fault));
    Server.QueueFault(c.Path, c.Fault);
    // Token paths are exercised with GetToken; every other path with a read command.
    const bool tokens = std::string_view(c.Path) == "/gettoken";
    const TServerAnswer faulty = tokens ? Client->GetToken(Login, Password) : Client->Send(Device, ReadLine(), token);
    c.Check(faulty);
    // One request only: the next gets the normal answer.
    const TServerAnswer normal = tokens ? Client->GetToken(Login, Password) : Client->Send(Device, ReadLine(), token);
    EXPECT_EQ(normal.Status, 200);
    EXPECT_TRUE(normal.Json);
  }
}

TEST_F(TSimServerTest, FaultWithACount_hitsThatManyRequests) {
  StartServer();
  // With count 2, exactly the next two requests to the path fail, and the third is answered
  // normally.
  Server.QueueFault("/gettoken", SimServerFaultServerError, 2);
  EXPECT_EQ(Client->GetToken(Login, Password).Status, 500);
  EXPECT_EQ(Client->GetToken(Login, Password).Status, 500);
  EXPECT_EQ(Client->GetToken(Login, Password).Status, 200);
}

TEST_F(TSimServerTest, StalledRequest_outlastsTheClientsTimeOutAndStopStillEnds) {
  StartServer();
  Server.QueueFault("/gettoken", SimServerFaultStall);
  // A one-second read timeout, so the stalled answer shows up as no answer quickly.
  TSimServerTestClient impatient(Server.Port(), CertDir / "ca.pem", 1);
  EXPECT_EQ(impatient.GetToken(Login, Password).Status, -1);
  // The stalled request still holds a server thread, for a minute unless Stop ends it.
  auto stopped = std::async(std::launch::async, [&] { Server.Stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(EventBoundMs)), std::future_status::ready);
}

TEST_F(TSimServerTest, DroppedConnection_givesNoAnswerAndEveryRequestIsCounted) {
  StartServer();
  const std::string token = Token();
  const std::string path = "/devices/add/commandrequest";
  Server.QueueFault(path, SimServerFaultDropConnection);
  EXPECT_EQ(Client->Send(Device, ReadLine(), token).Status, -1);
  // The dropped request is still counted, and so is the normal one after it; the token request
  // made by Token() counts once.
  EXPECT_EQ(Server.RequestsReceived(path), 1);
  EXPECT_EQ(Client->Send(Device, ReadLine(), token).Status, 200);
  EXPECT_EQ(Server.RequestsReceived(path), 2);
  EXPECT_EQ(Server.RequestsReceived("/gettoken"), 1);
}

// The client hears no answer, but the server has done the work: a command is queued and run, a renewal spends the
// old tokens. A client that retried blindly would run the command twice.
TEST_F(TSimServerTest, DroppedOrTricklingAnswer_theRequestIsStillCarriedOut) {
  // Polls every 10 ms until the condition holds or the bound passes, then returns the condition's
  // final value.
  const auto waitUntil = [](const std::function<bool()>& done) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(EventBoundMs);
    while (!done() && TClock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  for (const TSimServerFault fault : {SimServerFaultDropConnection, SimServerFaultTrickle}) {
    SCOPED_TRACE(fault == SimServerFaultTrickle ? "trickle" : "drop");
    // Each fault gets its own server, so queued faults, counts and spent tokens cannot leak from
    // one run into the next.
    TSimServer server;
    ASSERT_TRUE(server.Start(Options())) << server.ErrorText();
    TSimServerTestClient client(server.Port(), CertDir / "ca.pem");
    const TServerAnswer tokens = client.GetToken(Login, Password);
    ASSERT_EQ(tokens.Status, 200);
    const std::string access = AccessTokenOf(tokens);
    const std::string refresh = tokens.Json->Find("refresh_token")->Text;
    server.QueueFault("/devices/add/commandrequest", fault);
    // Both faults are queued before either request, so each applies to the first request on its
    // path.
    server.QueueFault("/refreshtoken", fault);

    // Each faulted request on a client of its own: a trickling answer holds it until the server stops.
    const auto faulted = [&](std::function<TServerAnswer(TSimServerTestClient&)> request) {
      // The request is captured by copy so that the async task keeps its own copy.
      return std::async(std::launch::async, [&server, request] {
        TSimServerTestClient own(server.Port(), CertDir / "ca.pem");
        return request(own);
      });
    };
    auto sent = faulted([&](TSimServerTestClient& own) { return own.Send(Device, ReadLine(), access); });
    // The command runs even though its answer is dropped or trickling.
    EXPECT_TRUE(waitUntil([&] { return server.LinesRun() == 1; }));
    auto renewed = faulted([&](TSimServerTestClient& own) { return own.Refresh(Login, refresh); });
    // The renewal takes effect: the old access token is refused, even though the client has not
    // heard the new tokens.
    EXPECT_TRUE(waitUntil([&] { return client.Status(Device, 1, access).Status == 401; }));

    // Stopping the server ends any trickling answer, so both futures can finish.
    server.Stop();
    for (auto* answer : {&sent, &renewed}) {
      ASSERT_EQ(answer->wait_for(std::chrono::milliseconds(EventBoundMs)), std::future_status::ready);
      // A trickle cut by the stop may end either way, but never with an answer.
      const TServerAnswer heard = answer->get();
      EXPECT_FALSE(heard.Json);
      if (fault == SimServerFaultDropConnection) {
        EXPECT_EQ(heard.Status, -1);
      }
    }
    // Still one line: the faulted send was carried out once.
    EXPECT_EQ(server.LinesRun(), 1u);
  }
}

}  // namespace
