/*
 * Each command checks its arguments before any exchange, connects to the sensor, posts one message
 * to the sensor thread through run.Dut() and then reads run's events until the thread's status
 * text arrives or a fixed bound passes. Success is that status equalling the expected thread text
 * exactly. Commands that change the sensor first save a snapshot, either through TakeSnapshot or
 * through SendAfterSnapshot, and post nothing when it fails. After the outcome they record which
 * of their fields the sensor confirmed.
 */
#include "CliSettingsCommands.h"

#include "CalibrationOperations.h"
#include "CliSnapshots.h"
#include "CliText.h"
#include "Cp1251.h"
#include "MonitorLinkOperations.h"
#include "ParamFields.h"
#include "PasswordCodec.h"
#include "SensorLimits.h"
#include "SettingsOperations.h"
#include "SettingsWrite.h"
#include "TCliRun.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// A connection check, the operation's exchanges (the hash waits 2000 ms) and the polls between, with slack for
// a loaded machine.
constexpr int OperationBoundMs = 10000;

// The operation's status text, skipping the polls' callbacks; nothing when none came in time (reported).
std::optional<QString> WaitForStatus(TCliRun& run, paramDUT* lastParams = nullptr) {
  // The deadline is fixed once, so the polls' steady Params events cannot stretch the wait past
  // OperationBoundMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OperationBoundMs);
  for (;;) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, the remaining time is negative and is passed on as 0.
    std::optional<TCliEvent> event = run.NextEvent(static_cast<int>(std::max<long long>(left.count(), 0)));
    if (!event) return std::nullopt;
    // Every Params event overwrites `lastParams`, so it ends up holding the last reading before
    // the status.
    if (event->Kind == TCliEventKind::Params && lastParams) *lastParams = event->Params;
    if (event->Kind == TCliEventKind::Status) return event->Text;
  }
}

// Posts nothing itself: runs after the command's message is posted and turns its status into the result.
int Finish(TCliRun& run, const QString& success) {
  const std::optional<QString> status = WaitForStatus(run);
  // No status in time and any status other than `success` both end in run.Fail().
  if (!status || *status != success) return run.Fail();
  run.PrintResult(QJsonObject{{"result", *status}}, *status);
  return ExitOk;
}

// The whole text must be one number: "12x" leaves `stop` short of the end, "" is refused, and a
// value beyond long long sets `error`.
bool ParseSigned(std::string_view text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

}  // namespace

int RunReadSettings(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  run.Dut().Post(WM_DUT_READ_SETTINGS);
  // A read that gets nothing reports nothing: the wait's bound ends it.
  paramDUT read;
  // The read's settings arrive as a Params event before the status, and WaitForStatus keeps the
  // last one in `read`.
  const std::optional<QString> status = WaitForStatus(run, &read);
  // A password refusal gets its own message telling how to supply the sensor password, instead of
  // the general failure below.
  if (status && *status == SettingsReadPasswordRefusedText())
    return run.Fail(
        CliText("Настройки считываются только с паролем датчика: укажите его (--password-file ФАЙЛ, "
                "--ask-password или переменная PEMU_SENSOR_PASSWORD)"));
  if (!status || *status != ThreadText("Настройки считаны")) return run.Fail(CliText("Настройки не считаны"));
  run.PrintResult(SettingsToJson(read), ParamsToText(read));
  return ExitOk;
}

int RunWriteSettings(TCliRun& run) {
  // The record is heap-owned because Post takes it by move. The arguments are parsed before
  // connecting, so a bad field never reaches the sensor.
  auto record = std::make_unique<ParamDUTWrite>();
  bool addressGiven = false;
  QString error;
  if (!ParseWriteFields(run.Options().Arguments, *record, addressGiven, error)) return run.UsageError(error);
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  // Without an Address= field, the write carries the sensor's current address instead of the
  // parser's default.
  if (!addressGiven) record->Address = run.Dut().CurrentAddress();
  QStringList fields;
  // The field names are each argument's text before '=': "BaudRate=9600" gives "BaudRate". A word
  // without '=' gives the whole word.
  for (const std::string& word : run.Options().Arguments)
    fields.append(QString::fromStdString(word.substr(0, word.find('='))));
  const std::optional<TSnapshot> snapshot = TakeSnapshot(run, checked, "write-settings", TSnapshotRead::Settings);
  if (!snapshot) return run.Fail();
  run.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
  // The confirmed fields are recorded even when Finish failed, since SettingsConfirmed keeps only
  // what the sensor confirmed.
  const int exitCode = Finish(run, ThreadText("Настройки записаны"));
  RecordConfirmed(run, *snapshot, SettingsConfirmed(run, fields));
  return exitCode;
}

int RunHash(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  run.Dut().Post(WM_DUT_READ_HASH);
  const std::optional<QString> status = WaitForStatus(run);
  if (!status || *status != ThreadText("HASH получен")) return run.Fail();
  // The hash itself is taken from the events' LastHash; the status only tells that it came.
  const QString hash = run.Events().LastHash();
  run.PrintResult(QJsonObject{{"hash", hash}}, hash);
  return ExitOk;
}

int RunResetPassword(TCliRun& run) {
  const std::vector<std::string>& words = run.Options().Arguments;
  // Exactly one argument is accepted, and ParseResetCode decides whether it is a valid code.
  const std::optional<TResetCode> code = words.size() == 1 ? ParseResetCode(words[0]) : std::nullopt;
  if (!code) return run.UsageError(CliText("Код сброса: ровно 32 шестнадцатеричные цифры"));
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  return SendAfterSnapshot(run, checked, "reset-password", TSnapshotRead::IfReadable, {"Password"}, [&] {
    run.Dut().Post(WM_DUT_RESET_PASSWORD, std::make_unique<TResetCode>(*code));
    // The expected status names the password the sensor falls back to: the configured default,
    // decoded from its CP1251 bytes, so the comparison in Finish is exact.
    const TPassword fallback = ConfiguredDefaultPassword(run.Dut().Options().Passwords);
    const QString shown = QString::fromStdString(
        FromCp1251(std::string_view(reinterpret_cast<const char*>(fallback.data()), fallback.size())));
    return Finish(run, ThreadText("Пароль сброшен на %1").arg(shown));
  });
}

int RunInclZero(TCliRun& run) {
  const std::vector<std::string>& words = run.Options().Arguments;
  long long roll = 0;
  long long pitch = 0;
  // Each value is parsed as long long and checked against InclinometerZeroRange before the int8_t
  // cast, so 300 is refused rather than wrapped.
  if (words.size() != 2 || !ParseSigned(words[0], roll) || !ParseSigned(words[1], pitch) ||
      !InclinometerZeroRange.Holds(roll) || !InclinometerZeroRange.Holds(pitch))
    return run.UsageError(CliText("Крен и тангаж: целые числа от -128 до 127"));
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  return SendAfterSnapshot(run, checked, "incl-zero", TSnapshotRead::Settings, {"InclZero"}, [&] {
    run.Dut().Post(WM_DUT_WRITE_CALIBRATION, std::make_unique<TCalibrationRecord>(TCalibrationRecord{
                                                 static_cast<std::int8_t>(roll), static_cast<std::int8_t>(pitch)}));
    return Finish(run, ThreadText("Калибровка записана"));
  });
}

int RunMonitorLink(TCliRun& run) {
  const std::vector<std::string>& words = run.Options().Arguments;
  // The second word must be exactly "0" or "1". A first word of "off" turns the PIN off; any other
  // first word is taken as the PIN and checked by BuildMonitorLinkWrite.
  if (words.size() != 2 || (words[1] != "0" && words[1] != "1"))
    return run.UsageError(CliText("Использование: monitor-link PIN|off 0|1 (старый формат данных)"));
  const bool pinEnabled = words[0] != "off";
  auto record = std::make_unique<ParamDUTWrite>();
  switch (BuildMonitorLinkWrite(0, pinEnabled, words[0], words[1] == "1", *record)) {
    case MonitorLinkPinLength: return run.UsageError(CliText("pin-код должен быть 4 символа"));
    case MonitorLinkPinChars: return run.UsageError(CliText("недопустимые символы в pin-коде"));
    case MonitorLinkOk: break;
  }
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  // The address is known only after connecting, so it is filled in here, after the PIN checks.
  record->Address = run.Dut().CurrentAddress();
  return SendAfterSnapshot(run, checked, "monitor-link", TSnapshotRead::Settings, {"PinEnabled", "Pin", "OldFormat"},
                           [&] {
                             run.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
                             return Finish(run, ThreadText("Настройки записаны"));
                           });
}
