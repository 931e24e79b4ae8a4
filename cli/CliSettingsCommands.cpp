#include "CliSettingsCommands.h"

#include "CalibrationOperations.h"
#include "CliSnapshots.h"
#include "CliText.h"
#include "Cp1251.h"
#include "MonitorLinkOperations.h"
#include "ParamFields.h"
#include "PasswordCodec.h"
#include "SensorLimits.h"
#include "SensorParamIds.h"
#include "SettingsWrite.h"
#include "TCliRun.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace {

// A connection check, the operation's exchanges (the hash waits 2000 ms) and the polls between, with slack for
// a loaded machine.
constexpr int OperationBoundMs = 10000;

// The operation's status text, skipping the polls' callbacks; nothing when none came in time (reported).
std::optional<QString> WaitForStatus(TCliRun& run, paramDUT* lastParams = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OperationBoundMs);
  for (;;) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    std::optional<TCliEvent> event = run.NextEvent(static_cast<int>(std::max<long long>(left.count(), 0)));
    if (!event) return std::nullopt;
    if (event->Kind == TCliEventKind::Params && lastParams) *lastParams = event->Params;
    if (event->Kind == TCliEventKind::Status) return event->Text;
  }
}

// Posts nothing itself: runs after the command's message is posted and turns its status into the result.
int Finish(TCliRun& run, const QString& success) {
  const std::optional<QString> status = WaitForStatus(run);
  if (!status || *status != success) return run.Fail();
  run.PrintResult(QJsonObject{{"result", *status}}, *status);
  return ExitOk;
}

bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

bool ParseSigned(std::string_view text, long long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

struct TNumberField {
  const char* Name;
  std::uint8_t Id;
  std::uint64_t Min;
  std::uint64_t Max;
  void (*Set)(ParamDUTWrite& record, std::uint64_t value);
};

constexpr std::uint64_t ByteMax = 0xFF;
constexpr std::uint64_t U16Max = 0xFFFF;
constexpr std::uint64_t U32Max = 0xFFFFFFFF;
constexpr std::uint64_t AutoIssueIntervalMax = 0xFFFFFF;  // the low 24 bits of parameter 41

// Any value the record's field holds goes, as a raw tool should allow; only the address keeps the sensor's rule.
#define PEMU_SET(field, type) [](ParamDUTWrite& r, std::uint64_t v) { r.field = static_cast<type>(v); }
const TNumberField NumberFields[] = {
    {"Address", ParamId::Address, SensorAddressRange.Min, SensorAddressRange.Max, PEMU_SET(Address, std::uint8_t)},
    {"Protocol", ParamId::Protocol, 0, ByteMax, PEMU_SET(Protocol, std::uint8_t)},
    {"BaudRate", ParamId::BaudRate, 0, U32Max, PEMU_SET(BaudRate, std::uint32_t)},
    {"FullTank", ParamId::FullTank, 0, U32Max, PEMU_SET(FullTank, std::uint32_t)},
    {"EmptyTank", ParamId::EmptyTank, 0, U32Max, PEMU_SET(EmptyTank, std::uint32_t)},
    {"AverageTime", ParamId::AverageTime, 0, U16Max, PEMU_SET(AverageTime, std::uint16_t)},
    {"AverageType", ParamId::AverageType, 0, ByteMax, PEMU_SET(AverageType, std::uint8_t)},
    {"FreqFull", ParamId::FreqFull, 0, U16Max, PEMU_SET(FreqFull, std::uint16_t)},
    {"FreqEmpty", ParamId::FreqEmpty, 0, U16Max, PEMU_SET(FreqEmpty, std::uint16_t)},
    {"Bluetooth", ParamId::Bluetooth, 0, 1, PEMU_SET(Bluetooth, std::uint8_t)},
    {"ThermoComp", ParamId::ThermoComp, 0, 1, PEMU_SET(ThermoComp, std::uint8_t)},
    {"OutputFormat", ParamId::OutputFormat, 0, ByteMax, PEMU_SET(OutputFormat, std::uint8_t)},
    {"FreqMode", ParamId::FreqMode, 0, ByteMax, PEMU_SET(FreqMode, std::uint8_t)},
    {"OutputRange", ParamId::OutputRange, 0, ByteMax, PEMU_SET(OutputRange, std::uint8_t)},
    {"AnalogFull", ParamId::AnalogFull, 0, U16Max, PEMU_SET(AnalogFull, std::uint16_t)},
    {"AnalogEmpty", ParamId::AnalogEmpty, 0, U16Max, PEMU_SET(AnalogEmpty, std::uint16_t)},
    {"AutoIssueMode", ParamId::AutoIssue, 0, ByteMax, PEMU_SET(AutoIssueMode, std::uint8_t)},
    {"AutoIssueInterval", ParamId::AutoIssue, 0, AutoIssueIntervalMax, PEMU_SET(AutoIssueInterval, std::uint32_t)},
    {"DryTank", ParamId::DryTank, 0, U32Max, PEMU_SET(DryTank, std::uint32_t)},
    {"WetTank", ParamId::WetTank, 0, U32Max, PEMU_SET(WetTank, std::uint32_t)},
    {"LevelFull", ParamId::LevelRange, 0, U16Max, PEMU_SET(LevelFull, std::uint16_t)},
    {"LevelEmpty", ParamId::LevelRange, 0, U16Max, PEMU_SET(LevelEmpty, std::uint16_t)},
    {"PinEnabled", ParamId::MonitorFlags, 0, 1, PEMU_SET(PinEnabled, std::uint8_t)},
    {"OldFormat", ParamId::MonitorFlags, 0, 1, PEMU_SET(OldFormat, std::uint8_t)},
};
#undef PEMU_SET

struct TTextField {
  const char* Name;
  std::uint8_t Id;
  std::size_t Bytes;  // Windows-1251 bytes the field takes
  bool Exact;         // fewer will not do either
  std::span<std::uint8_t> (*Field)(ParamDUTWrite& record);
};

const TTextField TextFields[] = {
    {"NewPassword", ParamId::Password, PasswordBytes, true,
     [](ParamDUTWrite& r) { return std::span<std::uint8_t>(r.NewPassword); }},
    {"BtIdent", ParamId::BtIdent, BtIdentBytes, false,
     [](ParamDUTWrite& r) { return std::span<std::uint8_t>(r.BtIdent); }},
    {"Pin", ParamId::Pin, PinBytes, true, [](ParamDUTWrite& r) { return std::span<std::uint8_t>(r.Pin); }},
};

// Parameters whose value two fields make up: one alone would write the other as 0.
const std::pair<const char*, const char*> SharedParameters[] = {
    {"AutoIssueMode", "AutoIssueInterval"}, {"LevelFull", "LevelEmpty"}, {"PinEnabled", "OldFormat"}};

}  // namespace

bool ParseWriteFields(const std::vector<std::string>& words, ParamDUTWrite& record, bool& addressGiven,
                      QString& error) {
  ParamDUTWrite built;
  std::set<std::string> given;
  if (words.empty()) {
    error = CliText("Не указаны поля для записи (ПОЛЕ=ЗНАЧЕНИЕ)");
    return false;
  }
  for (const std::string& word : words) {
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    const QString qname = QString::fromStdString(name);
    if (equals == std::string::npos) {
      error = CliText("Ожидается ПОЛЕ=ЗНАЧЕНИЕ: %1").arg(QString::fromStdString(word));
      return false;
    }
    if (!given.insert(name).second) {
      error = CliText("Поле %1 указано дважды").arg(qname);
      return false;
    }
    bool known = false;
    for (const TNumberField& field : NumberFields) {
      if (name != field.Name) continue;
      known = true;
      std::uint64_t number = 0;
      if (!ParseUnsigned(value, number) || number < field.Min || number > field.Max) {
        error = CliText("Поле %1: нужно целое число от %2 до %3").arg(qname).arg(field.Min).arg(field.Max);
        return false;
      }
      field.Set(built, number);
      built.Mask |= ParamBit(field.Id);
    }
    for (const TTextField& field : TextFields) {
      if (name != field.Name) continue;
      known = true;
      const std::string bytes = ToCp1251(value);
      if (bytes.size() > field.Bytes || (field.Exact && bytes.size() != field.Bytes) || FromCp1251(bytes) != value) {
        error =
            (field.Exact ? CliText("Поле %1: нужно ровно %2 символов") : CliText("Поле %1: не больше %2 символов"))
                .arg(qname)
                .arg(field.Bytes);
        return false;
      }
      FillTextField(field.Field(built), value);
      built.Mask |= ParamBit(field.Id);
    }
    if (!known) {
      error = CliText("Неизвестное поле: %1").arg(qname);
      return false;
    }
  }
  for (const auto& [first, second] : SharedParameters) {
    if (given.count(first) != given.count(second)) {
      error = CliText("Поля %1 и %2 задаются вместе").arg(first, second);
      return false;
    }
  }
  addressGiven = given.count("Address") != 0;
  record = built;
  return true;
}

int RunReadSettings(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  run.Dut().Post(WM_DUT_READ_SETTINGS);
  // A read that gets nothing reports nothing: the wait's bound ends it.
  paramDUT read;
  const std::optional<QString> status = WaitForStatus(run, &read);
  if (!status || *status != ThreadText("Настройки считаны")) return run.Fail(CliText("Настройки не считаны"));
  run.PrintResult(ParamsToJson(read), ParamsToText(read));
  return ExitOk;
}

int RunWriteSettings(TCliRun& run) {
  auto record = std::make_unique<ParamDUTWrite>();
  bool addressGiven = false;
  QString error;
  if (!ParseWriteFields(run.Options().Arguments, *record, addressGiven, error)) return run.UsageError(error);
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  if (!addressGiven) record->Address = run.Dut().CurrentAddress();
  QStringList fields;
  for (const std::string& word : run.Options().Arguments)
    fields.append(QString::fromStdString(word.substr(0, word.find('='))));
  return SendAfterSnapshot(run, checked, "write-settings", TSnapshotRead::Settings, fields, [&] {
    run.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
    return Finish(run, ThreadText("Настройки записаны"));
  });
}

int RunHash(TCliRun& run) {
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  run.Dut().Post(WM_DUT_READ_HASH);
  const std::optional<QString> status = WaitForStatus(run);
  if (!status || *status != ThreadText("HASH получен")) return run.Fail();
  const QString hash = run.Events().LastHash();
  run.PrintResult(QJsonObject{{"hash", hash}}, hash);
  return ExitOk;
}

int RunResetPassword(TCliRun& run) {
  const std::vector<std::string>& words = run.Options().Arguments;
  const std::optional<TResetCode> code = words.size() == 1 ? ParseResetCode(words[0]) : std::nullopt;
  if (!code) return run.UsageError(CliText("Код сброса: ровно 32 шестнадцатеричные цифры"));
  paramDUT checked;
  if (!run.ConnectSensor(checked)) return run.Fail();
  return SendAfterSnapshot(run, checked, "reset-password", TSnapshotRead::IfReadable, {"Password"}, [&] {
    run.Dut().Post(WM_DUT_RESET_PASSWORD, std::make_unique<TResetCode>(*code));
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
  record->Address = run.Dut().CurrentAddress();
  return SendAfterSnapshot(run, checked, "monitor-link", TSnapshotRead::Settings, {"PinEnabled", "Pin", "OldFormat"},
                           [&] {
                             run.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
                             return Finish(run, ThreadText("Настройки записаны"));
                           });
}

bool IsReadableWriteField(const QString& field) {
  const std::string name = field.toStdString();
  for (const TNumberField& number : NumberFields) {
    if (name == number.Name) return true;
  }
  for (const TTextField& text : TextFields) {
    if (name == text.Name) return text.Id != ParamId::Password;
  }
  return false;
}

QStringList FieldsOfParameter(const QString& field) {
  for (const auto& [first, second] : SharedParameters) {
    if (field == first || field == second) return {first, second};
  }
  return {field};
}
