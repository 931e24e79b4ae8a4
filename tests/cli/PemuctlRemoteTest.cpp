// pemuctl remote: composing "S485=" lines, and sending them and asking for their status through a pemu-server
// process over real HTTPS with a CA made at test time. pemuctl runs as a copy with its own "PEMURida.ini".

#include "PemuctlProcess.h"
#include "RemoteFrame.h"
#include "TSimServer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Also bounds the wait for pemu-server's first stdout line and, in TearDown, the wait for it to
// end after terminate.
constexpr int ServerStartBoundMs = 10000;
// The server runs a line 50 ms after accepting it; the rest is slack for a loaded machine.
constexpr int AnswerBoundMs = 20000;
// Pause between two status runs while the send-then-status test waits for both answers.
constexpr int StatusPollIntervalMs = 100;

// Given to pemu-server and to the in-process server for the login operator, and by default to
// every pemuctl run through PEMU_SERVER_PASSWORD. Runs and servers therefore agree unless a case
// passes another value or nullptr.
const char* const ServerPassword = "secret-42";

// Each test gets a fresh temporary folder with a copy of pemuctl under program/, plus a certs/
// folder when it starts a server. Runs use the temporary folder itself as their working folder,
// while WriteSettingsFile puts PEMURida.ini beside the copy. The settings test therefore relies on
// pemuctl reading that file from beside its own binary.
class PemuctlRemote : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the test before its body runs. The copy goes into a folder just
  // made, so QFile::copy, which does not overwrite, never meets an old file.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
    ASSERT_TRUE(QFile::copy(PEMUCTL_PROGRAM, Program()));
  }

  // Only the pemu-server child is stopped here. Tests that never called StartServer leave it
  // NotRunning, and a server that ignores terminate is killed once the bound passes.
  void TearDown() override {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(ServerStartBoundMs)) server_.kill();
  }

  QString ProgramFolder() const { return folder_.filePath("program"); }
  QString Program() const { return QDir(ProgramFolder()).filePath("pemuctl"); }
  QString CertFolder() const { return folder_.filePath("certs"); }
  QString CaFile() const { return QDir(CertFolder()).filePath("ca.pem"); }

  // WriteOnly truncates, so a second call replaces the whole file. The QFile closes when it leaves
  // scope, before the next run starts. The ASSERT returns from this helper only, not from the
  // test.
  void WriteSettingsFile(const QByteArray& text) {
    QFile file(QDir(ProgramFolder()).filePath("PEMURida.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // The environment of a run; the server password only where a test gives it.
  static QProcessEnvironment Environment(const char* serverPassword) {
    // Starts from the real environment so pemuctl still finds its usual variables.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without this, a value exported in the developer's shell would reach runs that pass nullptr
    // and expect no password at all.
    environment.remove("PEMU_SERVER_PASSWORD");
    if (serverPassword) environment.insert("PEMU_SERVER_PASSWORD", serverPassword);
    return environment;
  }

  // Unlike RunPemuctl, this runs the copy in program/, with the temporary folder as working
  // folder, and closes stdin once started. The default gives every run the server password;
  // nullptr removes it.
  TRunResult Run(const QStringList& arguments, const char* serverPassword = ServerPassword) {
    QProcess process;
    process.setProcessEnvironment(Environment(serverPassword));
    process.setWorkingDirectory(folder_.path());
    process.start(Program(), arguments);
    EXPECT_TRUE(process.waitForStarted(PemuctlStartBoundMs));
    process.closeWriteChannel();  // no terminal and no input: nobody to ask for a password
    return FinishPemuctl(process);
  }

  // pemu-server with a fresh CA, one login, device 123456 with a sensor at address 1 and a token that lives 60 s,
  // which the client renews before every request (its expiry lies 60 s early).
  void StartServer(const QStringList& extra = {}) {
    // The server always gets the password, whatever a given pemuctl run receives.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PEMU_SERVER_PASSWORD", ServerPassword);
    server_.setProcessEnvironment(environment);
    // Port 0 leaves the choice of port to the server, so the real address is read back from its
    // first stdout line below.
    server_.start(PEMU_SERVER_PROGRAM,
                  QStringList{"--port", "0", "--cert-dir", CertFolder(), "--make-certs", "--user", "operator",
                              "--device", "123456:1", "--reply-delay", "50", "--access-lifetime", "60"} +
                      extra);
    ASSERT_TRUE(server_.waitForStarted(ServerStartBoundMs));
    const QRegularExpression listening("^pemu-server: listening on (127\\.0\\.0\\.1:\\d+)");
    // Waits in 100 ms steps until a whole line is buffered. If the deadline passes first, readLine
    // returns a partial or empty line, the match fails, and the server's stderr is printed.
    QDeadlineTimer deadline(ServerStartBoundMs);
    while (!server_.canReadLine() && !deadline.hasExpired()) server_.waitForReadyRead(100);
    const QRegularExpressionMatch match = listening.match(QString::fromUtf8(server_.readLine()));
    ASSERT_TRUE(match.hasMatch()) << server_.readAllStandardError().toStdString();
    // Read by Server(), so every later run targets this port.
    address_ = match.captured(1);
  }

  // The stand-in server in this process, where a test can queue faults between runs and count requests.
  void StartServerHere() {
    // Certificates go to the same certs/ folder used for pemu-server, so runs against this server
    // pass CaFile() the same way.
    std::string error;
    ASSERT_TRUE(MakeTestCertificates(CertFolder().toStdString(), error)) << error;
    TSimServerOptions options;
    // One login, matching Server(), and the same 50 ms reply delay as the pemu-server child.
    options.Users = {{"operator", ServerPassword}};
    options.ReplyDelayMs = 50;
    options.CertFile = QDir(CertFolder()).filePath("server.pem").toStdString();
    options.KeyFile = QDir(CertFolder()).filePath("server.key").toStdString();
    ASSERT_TRUE(serverHere_.Start(options)) << serverHere_.ErrorText();
    // Unlike StartServer, the port comes straight from the object, with no output to parse.
    address_ = QString("127.0.0.1:%1").arg(serverHere_.Port());
  }

  // Connection arguments shared by send and status. The password never appears here and reaches a
  // run only through the environment, or not at all.
  QStringList Server() const { return {"--server", address_, "--login", "operator"}; }

  QTemporaryDir folder_;
  QProcess server_;
  TSimServer serverHere_;
  QString address_;
};

// Uppercase hex of the raw bytes, two digits per byte: "ab" gives "6162". Used to find a password
// inside a composed line.
QString Hex(const QByteArray& text) { return QString::fromLatin1(text.toHex().toUpper()); }

// Compose needs no server. The write item carries the password typed with --password, while the
// read item carries DefaultSensorPassword from the settings file.
TEST_F(PemuctlRemote, Compose_printsOneLinePerItem_readWithTheConfiguredDefaultPassword) {
  WriteSettingsFile("[COMMON]\nDefaultSensorPassword=fleet123\n");
  const QStringList compose = {"remote", "compose",         "--address",    "5", "--password", "typed123", "--speed",
                               "9600",   "AverageTime=200", "read-settings"};
  // With --json, all items come out as one stdout line holding an array: one object per item, in
  // argument order, each with command and description.
  const TRunResult json = Run(compose + QStringList{"--json"});
  ASSERT_EQ(json.ExitCode, 0) << json.Err.join('\n').toStdString();
  ASSERT_EQ(json.Out.size(), 1);
  const QJsonArray items = Json(json.Out[0]).toArray();
  ASSERT_EQ(items.size(), 2);

  const QString write = items[0].toObject()["command"].toString();
  // The speed field in the prefix is the --speed value; the rest of the prefix is checked as a
  // fixed string.
  EXPECT_TRUE(write.startsWith("S485=24:13:300:9600:310583")) << write.toStdString();
  EXPECT_TRUE(write.contains(Hex("typed123"))) << write.toStdString();
  EXPECT_EQ(items[0].toObject()["description"].toString(),
            "Изменение типа усреднения на скользящее среднее с интервалом 200 с.");
  // Decodes the composed write back. An empty optional means the frame fails its own checks; a
  // value shows AverageTime survives the round trip.
  const std::optional<ParamDUTWrite> written = WrittenSettingsFromCommandLine(write.toStdString());
  ASSERT_TRUE(written) << "the frame does not pass its own checks";
  EXPECT_EQ(written->AverageTime, 200);

  const QString read = items[1].toObject()["command"].toString();
  EXPECT_TRUE(read.startsWith("S485=37:84:300:9600:310583")) << read.toStdString();
  EXPECT_TRUE(read.contains(Hex("fleet123"))) << "the read goes with the default sensor password";
  EXPECT_EQ(items[1].toObject()["description"].toString(), "Чтение настроек");

  // Without --json, each item prints as one bare command line. No --speed is given here.
  const TRunResult text =
      Run({"remote", "compose", "--address", "5", "--password", "typed123", "Protocol=1", "Bluetooth=0"});
  ASSERT_EQ(text.ExitCode, 0) << text.Err.join('\n').toStdString();
  ASSERT_EQ(text.Out.size(), 2);
  EXPECT_TRUE(text.Out[0].startsWith("S485=21:10:300:19200:")) << "19200 unless --speed says otherwise";
  EXPECT_TRUE(text.Out[1].endsWith(';'));
}

// Each refused case must exit 2, print nothing on stdout, give exactly one stderr line, and leave
// the --out file as it was.
TEST_F(PemuctlRemote, Compose_refusedItem_exitsWithItsTextAndTouchesNothing) {
  struct Case {
    QStringList arguments;
    const char* error;
  };
  const QStringList target = {"--address", "5", "--password", "typed123"};
  // The first five rows break the target itself: a missing, non-numeric or out-of-range address,
  // or a missing or short password. The rest pair a valid target with a bad field. The
  // FreqEmpty/FullTank row has two items and still expects a single error line.
  const std::vector<Case> cases = {
      {{"read-settings", "--password", "typed123"}, "Не задан адрес датчика"},
      {{"read-settings", "--address", "5x", "--password", "typed123"}, "Некорректный адрес датчика"},
      {{"read-settings", "--address", "255", "--password", "typed123"}, "Некорректный адрес датчика"},
      {{"read-settings", "--address", "5"}, "Не задан пароль"},
      {{"read-settings", "--address", "5", "--password", "short"}, "Пароль должен быть 8 символов"},
      {target + QStringList{"Protocol=2"}, "Протокол не выбран"},
      {target + QStringList{"BaudRate=14400"}, "Скорость не выбрана"},
      {target + QStringList{"OutputFormat=3"}, "Некорректное значение"},
      {target + QStringList{"FreqMode=4"}, "Некорректное значение"},
      {target + QStringList{"Bluetooth=on"}, "Некорректное значение"},
      {target + QStringList{"AverageTime=201"}, "Недопустимое значение интервала усреднения"},
      {target + QStringList{"FreqFull=99"}, "Недопустимое значение частотного выхода"},
      {target + QStringList{"EmptyTank=750001"}, "Недопустимое значение калибровки"},
      {target + QStringList{"Address=255"}, "Адрес должен быть в диапазоне от 0 до 254"},
      {target + QStringList{"NewPassword=rudobexa"}, "Недопустимый пароль"},
      {target + QStringList{"FreqEmpty=3000", "FullTank=-1"}, "Недопустимое значение калибровки"},
      {target + QStringList{"Level=5"}, "Неизвестное поле: Level"},
  };
  // One output path, shared by all cases.
  const QString out = folder_.filePath("command.atc");
  for (const Case& c : cases) {
    {
      QFile file(out);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // Rewritten before each case so no case can pass on a file left by the one before.
      file.write("old\r\n");
    }
    const TRunResult run = Run(QStringList{"remote", "compose", "--out", out} + c.arguments);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.ExitCode, 2) << name;
    EXPECT_TRUE(run.Out.isEmpty()) << name;
    EXPECT_EQ(run.Err, QStringList{c.error}) << name;
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A byte-for-byte match, CRLF included, shows the file was neither replaced nor truncated.
    EXPECT_EQ(file.readAll(), "old\r\n") << name;
  }
}

// The old file is longer than the new output, so writing without truncation would leave old bytes
// at the end and fail the comparison.
TEST_F(PemuctlRemote, ComposeOut_replacesTheFileWithTheLinesAndCrLf) {
  const QString out = folder_.filePath("command.atc");
  {
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("an older and longer set of lines\r\n\r\n\r\n");
  }
  const TRunResult run = Run({"remote", "compose", "--address", "7", "--password", "typed123", "FreqFull=3000",
                              "read-settings", "--out", out});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.join('\n').toStdString();
  ASSERT_EQ(run.Out.size(), 2);
  QFile file(out);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The file holds the same lines as stdout, each ended by CRLF, with nothing before or after.
  EXPECT_EQ(file.readAll(), (run.Out[0] + "\r\n" + run.Out[1] + "\r\n").toLatin1());
}

// Runs against the pemu-server child. It composes two lines for the sensor at address 1 of device
// 123456, sends them, then polls status until both are answered.
TEST_F(PemuctlRemote, SendThenStatus_answersTheReadWithSettingsAndConfirmsTheWrite) {
  StartServer();
  // Status trusts the CA through the settings file, send through --ca-file.
  WriteSettingsFile("[SERVERS]\nCaFile=" + CaFile().toUtf8() + "\n");
  const TRunResult composed =
      Run({"remote", "compose", "--address", "1", "--password", "rudobexa", "AverageTime=30", "read-settings"});
  ASSERT_EQ(composed.ExitCode, 0) << composed.Err.join('\n').toStdString();
  ASSERT_EQ(composed.Out.size(), 2);

  // The composed lines are passed back as positional arguments, one per line to send.
  const TRunResult sent = Run(QStringList{"remote", "send", "--device", "123456", "--ca-file", CaFile(), "--json"} +
                              Server() + composed.Out);
  ASSERT_EQ(sent.ExitCode, 0) << sent.Err.join('\n').toStdString();
  ASSERT_EQ(sent.Out.size(), 1);
  const QJsonArray lines = Json(sent.Out[0]).toArray();
  ASSERT_EQ(lines.size(), 2);
  // Collects one --query DEVICE:ID pair per sent line, in send order, for the status runs.
  QStringList queries;
  for (int i = 0; i < 2; ++i) {
    const QJsonObject line = lines[i].toObject();
    EXPECT_EQ(line["device"].toInteger(), 123456);
    EXPECT_EQ(line["command"].toString(), composed.Out[i]);
    EXPECT_EQ(line["state"].toString(), "Pending");
    // The server's ids lie above 2^32.
    EXPECT_GT(line["query_id"].toInteger(), 0xFFFFFFFFLL);
    // toInteger returns a qint64, so ids above 2^32 pass through intact.
    queries << "--query" << QString("123456:%1").arg(line["query_id"].toInteger());
  }

  // Each status run is a new pemuctl process. The loop ends once both lines are Answered or the
  // deadline has passed, and the assertions below report whatever state the last run saw.
  QJsonArray answers;
  QDeadlineTimer deadline(AnswerBoundMs);
  for (;;) {
    const TRunResult status = Run(QStringList{"remote", "status", "--json"} + Server() + queries);
    ASSERT_EQ(status.ExitCode, 0) << status.Err.join('\n').toStdString();
    ASSERT_EQ(status.Out.size(), 1);
    answers = Json(status.Out[0]).toArray();
    ASSERT_EQ(answers.size(), 2);
    const bool done = answers[0].toObject()["state"] == "Answered" && answers[1].toObject()["state"] == "Answered";
    // The deadline is checked after a run, so at least one status run always happens.
    if (done || deadline.hasExpired()) break;
    QThread::msleep(StatusPollIntervalMs);
  }
  const QJsonObject write = answers[0].toObject();
  EXPECT_EQ(write["state"].toString(), "Answered");
  EXPECT_EQ(write["command"].toString(), composed.Out[0]);
  EXPECT_EQ(write["result"].toString(), "Настройки записаны");
  EXPECT_TRUE(write["reply"].toString().startsWith("S485="));
  // Only a read answer carries decoded settings; the write's answer has a result and the raw
  // reply.
  EXPECT_FALSE(write.contains("settings"));

  const QJsonObject read = answers[1].toObject();
  EXPECT_EQ(read["state"].toString(), "Answered");
  // Answers come back in --query order, so the second answer belongs to the read.
  EXPECT_EQ(read["query_id"].toInteger(), lines[1].toObject()["query_id"].toInteger());
  EXPECT_EQ(read["result"].toString(), "Настройки считаны");
  const QJsonObject settings = read["settings"].toObject();
  EXPECT_EQ(settings["Protocol"].toInteger(), 0) << "the read asks for the protocol";
  EXPECT_EQ(settings["AverageTime"].toInteger(), 30) << "the write ran first";
  EXPECT_FALSE(settings.contains("Address")) << "the read does not ask for the address";
}

// The server starts with a fault on the send path, so a well-formed line gets no confirmation. A
// line that is not a command comes back Rejected with query_id 0. Both runs exit 1 and still print
// their line.
TEST_F(PemuctlRemote, Send_refusedLineIsRejected_unconfirmedLineStaysComposed) {
  StartServer({"--fault", "/devices/add/commandrequest=other-device"});
  const QStringList send =
      QStringList{"remote", "send", "--device", "123456", "--ca-file", CaFile(), "--json"} + Server();

  const TRunResult unconfirmed = Run(send + QStringList{"S485=1:1:300:19200:00;"});
  EXPECT_EQ(unconfirmed.ExitCode, 1);
  ASSERT_EQ(unconfirmed.Out.size(), 1);
  // An unconfirmed line stays Composed, and the failure text goes to stderr.
  EXPECT_EQ(Json(unconfirmed.Out[0]).toArray()[0].toObject()["state"].toString(), "Composed");
  EXPECT_EQ(unconfirmed.Err, QStringList{"Ошибка на сервере"});

  const TRunResult rejected = Run(send + QStringList{"not a command line"});
  EXPECT_EQ(rejected.ExitCode, 1);
  ASSERT_EQ(rejected.Out.size(), 1);
  const QJsonObject line = Json(rejected.Out[0]).toArray()[0].toObject();
  EXPECT_EQ(line["state"].toString(), "Rejected");
  EXPECT_EQ(line["query_id"].toInteger(), 0);
}

// Runs against the in-process server, where each case queues a fault on one path before its run
// and counts requests on that path. A first clean send yields a real query id for every status
// case.
TEST_F(PemuctlRemote, ServerFailures_exitOneWithTheWindowsTextAndLeaveTheLinesComposed) {
  StartServerHere();
  const std::string send = "/devices/add/commandrequest";
  const std::string status = "/devices/get/commandrequeststatus";
  const QStringList sendLine =
      QStringList{"remote", "send", "--device", "123456", "--ca-file", CaFile(), "--json", "S485=1:1:300:19200:00;"};
  const TRunResult sent = Run(sendLine + Server());
  ASSERT_EQ(sent.ExitCode, 0) << sent.Err.join('\n').toStdString();
  // Status cases query this id, so only the queued fault can make them fail.
  const qint64 queryId = Json(sent.Out[0]).toArray()[0].toObject()["query_id"].toInteger();
  const QStringList statusLine = {
      "remote", "status", "--ca-file", CaFile(), "--json", "--query", QString("123456:%1").arg(queryId)};
  // The authentication failure spans three stderr lines, compared exactly as they stand.
  const QStringList authentication = {"Ошибка аутентификации на сервере", "Веедите логин\\пароль и",
                                      "попробуйте ещё раз"};
  // count goes to QueueFault as given. send picks the send or status command line. password
  // reaches pemuctl through PEMU_SERVER_PASSWORD.
  struct Case {
    const char* name;
    std::string path;
    TSimServerFault fault;
    int count;
    bool send;
    const char* password;
    QStringList error;
  };
  // Rows named "token refused twice" queue the Unauthorized fault with count 2 and expect the
  // authentication text. Wrong-password rows pass count 0 and send "wrong", which the server's one
  // login does not match.
  const std::vector<Case> cases = {
      {"send: connection closed before the reply",
       send,
       SimServerFaultDropConnection,
       1,
       true,
       ServerPassword,
       {"Ошибка связи с сервером"}},
      {"send: server error", send, SimServerFaultServerError, 1, true, ServerPassword, {"Ошибка на сервере"}},
      {"send: not JSON", send, SimServerFaultMalformedJson, 1, true, ServerPassword, {"Ошибка на сервере"}},
      {"send: token refused twice", send, SimServerFaultUnauthorized, 2, true, ServerPassword, authentication},
      {"send: token request fails",
       "/gettoken",
       SimServerFaultServerError,
       1,
       true,
       ServerPassword,
       {"Ошибка связи с сервером"}},
      {"send: wrong password",
       "/gettoken",
       SimServerFaultUnauthorized,
       0,
       true,
       "wrong",
       {"Логин и пароль не опознаны сервером"}},
      {"status: server error", status, SimServerFaultServerError, 1, false, ServerPassword, {"Ошибка на сервере"}},
      {"status: keys missing", status, SimServerFaultMissingKeys, 1, false, ServerPassword, {"Ошибка на сервере"}},
      {"status: token refused twice", status, SimServerFaultUnauthorized, 2, false, ServerPassword, authentication},
      {"status: wrong password",
       "/gettoken",
       SimServerFaultUnauthorized,
       0,
       false,
       "wrong",
       {"Логин и пароль не опознаны сервером"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Queued before the run; the count read next is taken after queuing and before pemuctl starts.
    serverHere_.QueueFault(c.path, c.fault, c.count);
    const int before = serverHere_.RequestsReceived(c.path);
    const TRunResult run = Run((c.send ? sendLine : statusLine) + Server(), c.password);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, c.error);
    // A failed send still prints its line as Composed; a failed status prints nothing on stdout.
    if (c.send) {
      ASSERT_EQ(run.Out.size(), 1);
      EXPECT_EQ(Json(run.Out[0]).toArray()[0].toObject()["state"].toString(), "Composed");
    } else {
      EXPECT_TRUE(run.Out.isEmpty());
    }
    // A dropped connection must reach the server exactly once, so pemuctl does not resend the
    // request after losing the connection.
    if (c.fault == SimServerFaultDropConnection) {
      EXPECT_EQ(serverHere_.RequestsReceived(c.path), before + 1);
    }
  }

  // With the server stopped, both commands fail to connect and exit 1 with the communication
  // error.
  serverHere_.Stop();
  for (const QStringList& arguments : {sendLine, statusLine}) {
    const TRunResult gone = Run(arguments + Server());
    EXPECT_EQ(gone.ExitCode, 1);
    EXPECT_EQ(gone.Err, QStringList{"Ошибка связи с сервером"});
  }
}

// Each case must exit 2 with one stderr line and empty stdout. No server runs in this test.
TEST_F(PemuctlRemote, ServerCommands_usageErrors_sendNothing) {
  struct Case {
    QStringList arguments;
    const char* serverPassword;
    const char* error;
  };
  const QStringList server = {"--server", "127.0.0.1:1", "--login", "operator"};
  // The first two rows have no password source at all: nullptr drops the variable and stdin is
  // closed. The last row shows --password is refused for server commands, whose password comes
  // only from the variable or a terminal.
  const std::vector<Case> cases = {
      {QStringList{"remote", "send", "--device", "123456", "S485=1;"} + server, nullptr, "Пароль не указан"},
      {QStringList{"remote", "status", "--query", "123456:5000000000"} + server, nullptr, "Пароль не указан"},
      {QStringList{"remote", "send", "--device", "123456", "S485=1;", "--login", "operator"}, ServerPassword,
       "Не указан адрес сервера"},
      {QStringList{"remote", "send", "--device", "123456", "S485=1;", "--server", "127.0.0.1:1"}, ServerPassword,
       "Логин не указан"},
      {QStringList{"remote", "send", "S485=1;"} + server, ServerPassword, "Не указан номер прибора"},
      {QStringList{"remote", "send", "--device", "9999", "S485=1;"} + server, ServerPassword,
       "Номер прибора некорректный"},
      {QStringList{"remote", "status", "--query", "123456"} + server, ServerPassword,
       "Запрос 123456: нужно ПРИБОР:НОМЕР"},
      {QStringList{"remote", "send", "--device", "123456", "S485=1;", "--password", "secret"} + server, nullptr,
       "Пароль сервера задаётся переменной PEMU_SERVER_PASSWORD или вводится с терминала"},
  };
  // Out and Err are compared whole, so any extra output line fails a case.
  for (const Case& c : cases) {
    const TRunResult run = Run(c.arguments, c.serverPassword);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.ExitCode, 2) << name;
    EXPECT_TRUE(run.Out.isEmpty()) << name;
    EXPECT_EQ(run.Err, QStringList{c.error}) << name;
  }
}

// Plain RunPemuctl is enough here: help needs no copy, settings file or server.
TEST(PemuctlRemoteHelp, ListsTheRemoteCommands) {
  const TRunResult run = RunPemuctl({"--help"});
  ASSERT_EQ(run.ExitCode, 0);
  const QString help = run.Out.join('\n');
  for (const char* command : {"remote compose", "remote send", "remote status"})
    EXPECT_TRUE(help.contains(command)) << command;
}

}  // namespace
