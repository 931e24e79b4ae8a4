#include "CliRemoteCommands.h"

#include "AppSettings.h"
#include "CliSecrets.h"
#include "CliText.h"
#include "CommandFile.h"
#include "ParamFields.h"
#include "RemoteFrame.h"
#include "RemoteReply.h"
#include "SensorLimits.h"
#include "ServerSettings.h"
#include "TCliRun.h"
#include "TIniFile.h"
#include "TObjectSendCommand.h"
#include "TRemoteSession.h"
#include "TServerConnect.h"
#include "TTokenStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The catalogue's entries by the ParamDUTWrite names of what they write. `Choices` is the number of entries of the
// window's list for a control that offers only a list (its item index or tick state), 0 for a typed value.
struct TRemoteItemField {
  const char* Name;
  TRemoteSetting Setting;
  int Choices;
  // The refusal of a value off the list; nullptr where the catalogue's own check covers it.
  const char* OffListText;
};

const char* const InvalidValueText = QT_TRANSLATE_NOOP("pemuctl", "Некорректное значение");

const TRemoteItemField RemoteItemFields[] = {
    {"Protocol", RemoteProtocol, 2, nullptr},
    {"BaudRate", RemoteBaudRate, 0, nullptr},
    {"EmptyTank", RemoteEmptyTank, 0, nullptr},
    {"FullTank", RemoteFullTank, 0, nullptr},
    {"OutputFormat", RemoteOutputFormat, 3, InvalidValueText},
    {"NewPassword", RemoteBtPassword, 0, nullptr},
    {"Bluetooth", RemoteBluetooth, 2, InvalidValueText},
    {"FreqMode", RemoteFreqMode, 4, InvalidValueText},
    {"AverageTime", RemoteAveraging, 0, nullptr},
    {"FreqFull", RemoteFreqFull, 0, nullptr},
    {"FreqEmpty", RemoteFreqEmpty, 0, nullptr},
    {"Address", RemoteAddress, 0, nullptr},
};

constexpr std::string_view ReadSettingsItem = "read-settings";
constexpr const char* ServerPasswordVariable = "PEMU_SERVER_PASSWORD";

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The window's texts, translated as the window translates them: the catalogue's, the session's and the command
// window's own.
QString RemoteText(const std::string& text) { return QCoreApplication::translate("RemoteFrame", text.c_str()); }
QString SessionText(const char* text) { return QCoreApplication::translate("TRemoteSession", text); }
QString WindowText(const char* text) { return QCoreApplication::translate("TCommandForm", text); }

bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

// The window's speed box is a list: a speed it does not offer cannot be picked there.
bool IsOfferedSpeedText(std::string_view text) {
  for (const int speed : LineSpeedsBaud) {
    if (text == std::to_string(speed)) return true;
  }
  return false;
}

// One ITEM of remote compose through its catalogue entry; nothing, with the refusal's text in `error`, when the
// item is unknown or its value is refused.
std::optional<TRemoteCommand> ComposeItem(const std::string& item, const std::string& defaultPassword,
                                          QString& error) {
  if (item == ReadSettingsItem) return ComposeRemoteCommand(RemoteReadSettings, {}, defaultPassword);
  const std::size_t equals = item.find('=');
  if (equals == std::string::npos) {
    error = CliText("Ожидается read-settings или ПОЛЕ=ЗНАЧЕНИЕ: %1").arg(Utf8(item));
    return std::nullopt;
  }
  const std::string name = item.substr(0, equals);
  const std::string value = item.substr(equals + 1);
  for (const TRemoteItemField& field : RemoteItemFields) {
    if (name != field.Name) continue;
    TRemoteInput input;
    if (field.Choices > 0) {
      if (!ParseInt(value, input.Index) || input.Index < 0 || input.Index >= field.Choices) input.Index = -1;
      if (input.Index < 0 && field.OffListText) {
        error = CliText(field.OffListText);
        return std::nullopt;
      }
    } else {
      input.Text = value;
    }
    if (field.Setting == RemoteBaudRate && !IsOfferedSpeedText(value)) {
      // The catalogue's own text for a speed it cannot take.
      error = RemoteText("Скорость не выбрана");
      return std::nullopt;
    }
    TRemoteCommand command = ComposeRemoteCommand(field.Setting, input, defaultPassword);
    if (!command.Composed) {
      error = RemoteText(command.Error);
      return std::nullopt;
    }
    return command;
  }
  error = CliText("Неизвестное поле: %1").arg(Utf8(name));
  return std::nullopt;
}

struct TComposedLine {
  std::string Command;
  std::string Description;
};

bool ParseDeviceNumber(std::string_view text, std::int32_t& device) {
  int number = 0;
  if (!ParseInt(text, number) || number < MinDeviceNumber || number > MaxDeviceNumber) return false;
  device = number;
  return true;
}

// "DEVICE:QUERY_ID"; query ids are the server's 64-bit numbers.
bool ParseQuery(std::string_view text, TObjectSendCommand& row) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !ParseDeviceNumber(text.substr(0, colon), row.DeviceNumber)) return false;
  const std::string_view id = text.substr(colon + 1);
  std::int64_t queryId = 0;
  const auto [stop, error] = std::from_chars(id.data(), id.data() + id.size(), queryId);
  if (id.empty() || error != std::errc{} || stop != id.data() + id.size()) return false;
  row.QueryId = queryId;
  return true;
}

QString StateName(TCommandState state) {
  switch (state) {
    case Composed: return "Composed";
    case Pending: return "Pending";
    case Rejected: return "Rejected";
    case Answered: return "Answered";
  }
  return {};
}

// A command line of a remote request ("S485=...;"), not a reply line or some other text of the server's.
bool IsRequestLine(std::string_view line) { return line.starts_with("S485=") && line.ends_with(';'); }

// The session's balloon or message box text; a line not confirmed by the server comes as "Ошибка на сервере".
void ReportOutcome(const TRemoteOutcome& outcome) {
  if (outcome.Message.isEmpty()) return;
  QString shown = outcome.Message;
  shown.replace("\r\n", "\n");
  std::fprintf(stderr, "%s\n", shown.toUtf8().constData());
}

// The fields a read reply brought back, for this query alone.
std::optional<paramDUT> DecodeRead(const std::string& replyLine) {
  paramDUT params;
  ParamDUTWrite unused{};
  if (InterpretReply(replyLine, unused, params).Kind != RemoteReplySettingsRead) return std::nullopt;
  return params;
}

// The server panel of the window from the options and the environment. The password is never an argument: other
// users of the machine could read it from the process list. Nothing after a usage error (reported).
std::optional<TRemoteCredentials> ServerCredentials(TCliRun& run) {
  const TCliOptions& options = run.Options();
  if (!options.Server || options.Server->empty()) {
    run.UsageError(SessionText("Не указан адрес сервера"));
    return std::nullopt;
  }
  if (!options.Login || options.Login->empty()) {
    run.UsageError(SessionText("Логин не указан"));
    return std::nullopt;
  }
  if (options.CaFile && !QFileInfo(Utf8(*options.CaFile)).isReadable()) {
    run.UsageError(CliText("Файл сертификата не читается: %1").arg(Utf8(*options.CaFile)));
    return std::nullopt;
  }
  QString failure;
  const QString password =
      ReadSecret({options.ServerPasswordFile,
                  ServerPasswordVariable,
                  CliText("Пароль для %1 на %2: ").arg(Utf8(*options.Login), Utf8(*options.Server)),
                  {}},
                 failure)
          .value_or(QString());
  if (!failure.isEmpty()) {
    run.UsageError(failure);
    return std::nullopt;
  }
  if (password.isEmpty()) {
    run.UsageError(SessionText("Пароль не указан"));
    return std::nullopt;
  }
  TRemoteCredentials credentials;
  credentials.ServerAddress = Utf8(*options.Server);
  credentials.Login = Utf8(*options.Login);
  credentials.Password = password;
  credentials.NeedSavePass = true;  // a run keeps its tokens in memory only
  return credentials;
}

// The session of one run: tokens in memory only, each exchange waited for in a local event loop.
class TServerRun {
 public:
  explicit TServerRun(const TCliRun& run) : session_(tokens_, WaitForExchange) {
    const std::optional<std::string>& caFile = run.Options().CaFile;
    session_.SetCaFile(caFile ? Utf8(*caFile) : ConfiguredCaFile());
  }
  TRemoteSession& Session() { return session_; }

 private:
  static void WaitForExchange(TServerConnect& exchange) {
    QEventLoop loop;
    QObject::connect(&exchange, &TServerConnect::Ended, &loop, &QEventLoop::quit);
    // Ended is emitted from this thread's event loop alone, so it cannot slip in between the check and exec.
    if (!exchange.IsEnded()) loop.exec();
  }

  // [SERVERS] "CaFile" of the window's settings file next to pemuctl (already read once; a fault was reported).
  static QString ConfiguredCaFile() {
    TIniFile settings;
    settings.Load(ProgramSettingsPath(QCoreApplication::applicationDirPath()));
    return ReadCaFile(settings);
  }

  TMemoryTokenStore tokens_;
  TRemoteSession session_;
};

}  // namespace

int RunRemoteCompose(TCliRun& run) {
  const TCliOptions& options = run.Options();
  const TRemoteTarget target = CheckRemoteTarget(options.AddressText.value_or(""), options.PasswordText.value_or(""));
  if (target.Field != RemoteTargetOk) return run.UsageError(RemoteText(target.Message));
  if (options.Arguments.empty())
    return run.UsageError(CliText("Не указаны команды (read-settings или ПОЛЕ=ЗНАЧЕНИЕ)"));

  const std::string defaultPassword = run.Settings().DefaultSensorPassword.toStdString();
  const std::string speedText = std::to_string(options.SpeedBaud);
  std::vector<TComposedLine> lines;
  for (const std::string& item : options.Arguments) {
    QString error;
    const std::optional<TRemoteCommand> command = ComposeItem(item, defaultPassword, error);
    if (!command) return run.UsageError(error);
    const std::string& password = command->UsesDefaultPassword ? defaultPassword : *options.PasswordText;
    lines.push_back({BuildRemoteFrame(target.Address, speedText, command->ReplyLength, command->SubCommand, password,
                                      command->Data),
                     command->Description});
  }

  if (options.OutFile) {
    std::vector<std::string> commands;
    for (const TComposedLine& line : lines) commands.push_back(line.Command);
    QString error;
    if (!WriteCommandFile(Utf8(*options.OutFile), commands, &error)) {
      std::fprintf(stderr, "%s: %s\n", options.OutFile->c_str(), error.toUtf8().constData());
      return ExitFailed;
    }
  }

  QJsonArray json;
  QStringList text;
  for (const TComposedLine& line : lines) {
    json.append(QJsonObject{{"command", Utf8(line.Command)}, {"description", Utf8(line.Description)}});
    text.append(Utf8(line.Command));
  }
  run.PrintResult(json, text.join('\n'));
  return ExitOk;
}

int RunRemoteSend(TCliRun& run) {
  const TCliOptions& options = run.Options();
  if (!options.Device || options.Device->empty()) return run.UsageError(WindowText("Не указан номер прибора"));
  std::int32_t device = 0;
  if (!ParseDeviceNumber(*options.Device, device)) return run.UsageError(WindowText("Номер прибора некорректный"));
  if (options.Arguments.empty()) return run.UsageError(CliText("Не указаны строки команд"));
  for (const std::string& line : options.Arguments) {
    if (line.empty()) return run.UsageError(CliText("Пустая строка команды"));
  }
  const std::optional<TRemoteCredentials> credentials = ServerCredentials(run);
  if (!credentials) return ExitUsage;

  std::vector<TObjectSendCommand> rows(options.Arguments.size());
  std::vector<TObjectSendCommand*> sent;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].DeviceNumber = device;
    rows[i].CommandText = options.Arguments[i];
    sent.push_back(&rows[i]);
  }
  TServerRun server(run);
  const TRemoteOutcome outcome = server.Session().Send(*credentials, sent);
  ReportOutcome(outcome);

  QJsonArray json;
  QStringList text;
  bool allPending = true;
  for (const TObjectSendCommand& row : rows) {
    json.append(QJsonObject{{"device", row.DeviceNumber},
                            {"command", Utf8(row.CommandText)},
                            {"state", StateName(row.State)},
                            {"query_id", static_cast<qint64>(row.QueryId)}});
    text.append(QString("%1 %2 %3 %4")
                    .arg(row.DeviceNumber)
                    .arg(StateName(row.State))
                    .arg(row.QueryId)
                    .arg(Utf8(row.CommandText)));
    allPending = allPending && row.State == Pending;
  }
  run.PrintResult(json, text.join('\n'));
  return allPending ? ExitOk : ExitFailed;
}

int RunRemoteStatus(TCliRun& run) {
  const TCliOptions& options = run.Options();
  if (options.Queries.empty()) return run.UsageError(CliText("Не указаны запросы (--query ПРИБОР:НОМЕР)"));
  std::vector<TObjectSendCommand> rows;
  for (const std::string& query : options.Queries) {
    TObjectSendCommand row;
    if (!ParseQuery(query, row)) return run.UsageError(CliText("Запрос %1: нужно ПРИБОР:НОМЕР").arg(Utf8(query)));
    row.State = Pending;
    // A separate run does not know what was sent: the server's copy of the line tells a write's values.
    row.SettingsKnown = false;
    rows.push_back(row);
  }
  const std::optional<TRemoteCredentials> credentials = ServerCredentials(run);
  if (!credentials) return ExitUsage;

  std::vector<TObjectSendCommand*> polled;
  for (TObjectSendCommand& row : rows) {
    row.ServerAddress = credentials->ServerAddress;
    polled.push_back(&row);
  }
  std::vector<QString> replyTexts(rows.size());
  paramDUT allReads;  // every read of this run at once; each query's own fields are decoded below
  TServerRun server(run);
  const TRemoteOutcome outcome = server.Session().Status(*credentials, polled, replyTexts, allReads);
  ReportOutcome(outcome);
  // The server's failure is on stderr; with --json stdout carries only the list of queries, so nothing here.
  if (!outcome.Ok) return ExitFailed;

  QJsonArray json;
  QStringList text;
  bool anyRejected = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TObjectSendCommand& row = rows[i];
    const QString result = i < replyTexts.size() ? replyTexts[i] : QString();
    QJsonObject entry{{"device", row.DeviceNumber},
                      {"query_id", static_cast<qint64>(row.QueryId)},
                      {"state", StateName(row.State)},
                      {"command", IsRequestLine(row.CommandText) ? Utf8(row.CommandText) : QString()},
                      {"reply", Utf8(row.ReplyText)},
                      {"result", result}};
    QString line = QString("%1 %2 %3").arg(row.DeviceNumber).arg(row.QueryId).arg(StateName(row.State));
    if (!result.isEmpty()) line += ": " + result;
    if (const std::optional<paramDUT> read = row.State == Answered ? DecodeRead(row.ReplyText) : std::nullopt) {
      entry.insert("settings", SettingsToJson(*read));
      line += ' ' + ParamsToText(*read);
    }
    json.append(entry);
    text.append(line);
    anyRejected = anyRejected || row.State == Rejected;
  }
  run.PrintResult(json, text.join('\n'));
  return anyRejected ? ExitFailed : ExitOk;
}
