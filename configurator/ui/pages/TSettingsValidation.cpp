#include "TSettingsValidation.h"

#include "PasswordCodec.h"
#include "PlainNumber.h"
#include "SensorFeatures.h"
#include "TInputFilter.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace {
constexpr std::uint64_t MinAddress = 1;
constexpr std::uint64_t MaxAddress = 254;
constexpr std::uint64_t MaxTankValue = 9999999;
constexpr std::uint64_t MinAverageSeconds = 1;
constexpr std::uint64_t MaxAverageSeconds = 200;
constexpr std::uint64_t MinFrequencyHz = 100;
constexpr std::uint64_t MaxFrequencyHz = 3000;
constexpr std::uint64_t MinAutoIssueSeconds = 1;
constexpr std::uint64_t MaxAutoIssueSeconds = 120;
constexpr std::uint64_t MaxLevelValue = 65535;
constexpr int PasswordChars = 8;
constexpr int BtIdentChars = 7;
constexpr double MillivoltsPerVolt = 1000.0;

constexpr int ProtocolItems = 2;
constexpr int FormatItems = 3;
constexpr int SignalTypeItems = 4;
constexpr int AutoIssueItems = 3;
constexpr int FrequencySignalIndex = 0;

// Before the free level range, the range is one of two fixed pairs, sent as its code.
constexpr std::uint8_t OutputRange4095 = 0;
constexpr std::uint8_t OutputRange1023 = 1;

// Digits with at most one decimal separator, "," or ".", and at least one digit.
std::optional<double> Volts(const QString& text) {
  QString normalised = text;
  normalised.replace(u',', u'.');
  bool digit = false;
  int separators = 0;
  for (const QChar c : normalised) {
    if (c == u'.') ++separators;
    else if (c >= u'0' && c <= u'9') digit = true;
    else return std::nullopt;
  }
  if (!digit || separators > 1) return std::nullopt;
  bool ok = false;
  const double value = normalised.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

bool IsListIndex(int index, int items) { return index >= 0 && index < items; }

// Accumulates the record; the first refusal ends the checks.
class TChecks {
  Q_DECLARE_TR_FUNCTIONS(TSettingsValidation)

 public:
  explicit TChecks(const TSettingsTexts& texts) : texts_(texts) {}

  TSettingsVerdict Run() {
    if (!CheckAddress() || !CheckBaudRate() ||
        !CheckTank(texts_.FullTank, TSettingsField::FullTank, record_.FullTank, 3) || !CheckOutputGroup() ||
        !CheckTank(texts_.EmptyTank, TSettingsField::EmptyTank, record_.EmptyTank, 4) || !CheckAveraging() ||
        !CheckPassword())
      return verdict_;
    StoreBluetooth();
    if (!CheckAutoIssue() || !CheckIdent() || !CheckLevels()) return verdict_;
    verdict_.Record = record_;
    return verdict_;
  }

 private:
  bool Refuse(const QString& text, TSettingsField field) {
    verdict_.Refusal = text;
    verdict_.Field = field;
    return false;
  }

  // A number inside [lower, upper], else the matching refusal at `field`.
  std::optional<std::uint64_t> Ranged(const QString& text, std::uint64_t lower, std::uint64_t upper,
                                      const QString& notNumber, const QString& outside, TSettingsField field) {
    const std::optional<std::uint64_t> value = PlainNumber(text);
    if (!value) {
      Refuse(notNumber, field);
      return std::nullopt;
    }
    if (*value < lower || *value > upper) {
      Refuse(outside, field);
      return std::nullopt;
    }
    return value;
  }

  bool CheckAddress() {
    const auto address = Ranged(texts_.NetAddr, MinAddress, MaxAddress, tr("Некорректное значение адреса"),
                                tr("Адрес должен быть в диапазоне от 1 до 254"), TSettingsField::NetAddr);
    if (!address) return false;
    // A list showing nothing (the sensor reported a value outside it) must not be written as 0xFF.
    if (!IsListIndex(texts_.ProtocolIndex, ProtocolItems))
      return Refuse(tr("Протокол не выбран"), TSettingsField::ProtocolVersion);
    if (!IsListIndex(texts_.FormatIndex, FormatItems))
      return Refuse(tr("Некорректное значение"), TSettingsField::FormatOut);
    record_.Address = static_cast<std::uint8_t>(*address);
    record_.Protocol = static_cast<std::uint8_t>(texts_.ProtocolIndex);
    record_.OutputFormat = static_cast<std::uint8_t>(texts_.FormatIndex);
    record_.Mask |= ParamBit(0) | ParamBit(1) | ParamBit(26);
    return true;
  }

  bool CheckBaudRate() {
    const auto speed = Ranged(texts_.BaudRate, 1, std::numeric_limits<std::uint32_t>::max(),
                              tr("Некорректное значение скорости"), tr("Некорректное значение скорости"),
                              TSettingsField::BaudRate);
    if (!speed) return false;
    record_.BaudRate = static_cast<std::uint32_t>(*speed);
    record_.Mask |= ParamBit(2);
    return true;
  }

  bool CheckTank(const QString& text, TSettingsField field, std::uint32_t& target, int id) {
    const auto value = Ranged(text, 0, MaxTankValue, tr("Некорректное значение"), tr("Некорректное значение"), field);
    if (!value) return false;
    target = static_cast<std::uint32_t>(*value);
    record_.Mask |= ParamBit(id);
    return true;
  }

  bool CheckOutputGroup() { return texts_.AnalogOutput ? CheckAnalog() : CheckFrequencies(); }

  bool CheckFrequencies() {
    if (texts_.TypeSignalEnabled) {
      if (!IsListIndex(texts_.TypeSignalIndex, SignalTypeItems))
        return Refuse(tr("Некорректное значение"), TSettingsField::TypeSignal);
      record_.FreqMode = static_cast<std::uint8_t>(texts_.TypeSignalIndex);
      record_.Mask |= ParamBit(34);
      if (texts_.TypeSignalIndex != FrequencySignalIndex) return true;
    }
    const QString outside = tr("Частота может быть в диапазоне от 100 до 3000 Гц");
    const auto full = Ranged(texts_.FreqOutFull, MinFrequencyHz, MaxFrequencyHz, tr("Некорректное значение"), outside,
                             TSettingsField::FreqOutFull);
    if (!full) return false;
    record_.FreqFull = static_cast<std::uint16_t>(*full);
    record_.Mask |= ParamBit(16);
    const auto empty = Ranged(texts_.FreqOutEmpty, MinFrequencyHz, MaxFrequencyHz, tr("Некорректное значение"),
                              outside, TSettingsField::FreqOutEmpty);
    if (!empty) return false;
    record_.FreqEmpty = static_cast<std::uint16_t>(*empty);
    record_.Mask |= ParamBit(17);
    return true;
  }

  bool CheckAnalog() {
    // Without a link there is no range to check against: the write stops here, silently.
    if (!texts_.AnalogMaxVolts) return false;
    return CheckVolts(texts_.FullTankAnalog, TSettingsField::FullTankAnalog, record_.AnalogFull, 39) &&
           CheckVolts(texts_.EmptyTankAnalog, TSettingsField::EmptyTankAnalog, record_.AnalogEmpty, 40);
  }

  bool CheckVolts(const QString& text, TSettingsField field, std::uint16_t& millivolts, int id) {
    const std::optional<double> volts = Volts(text);
    if (!volts) return Refuse(tr("Некорректное значение"), field);
    if (*volts < 0 || *volts > *texts_.AnalogMaxVolts) return Refuse(tr("Напряжение вне диапазона"), field);
    // Rounded to the nearest millivolt: the sensor's own value shows as volts with two decimals and must come
    // back unchanged when written again.
    millivolts = static_cast<std::uint16_t>(std::lround(*volts * MillivoltsPerVolt));
    record_.Mask |= ParamBit(id);
    return true;
  }

  bool CheckAveraging() {
    const auto seconds =
        Ranged(texts_.TimeAveraging, MinAverageSeconds, MaxAverageSeconds, tr("Некорректное значение интервала"),
               tr("Интервал усреднения должен быть в диапазоне от 1 до 200"), TSettingsField::TimeAveraging);
    if (!seconds) return false;
    record_.AverageTime = static_cast<std::uint16_t>(*seconds);
    record_.AverageType = 0;
    record_.Mask |= ParamBit(5) | ParamBit(14);
    return true;
  }

  bool CheckPassword() {
    const QString& password = texts_.Password;
    if (password.isEmpty()) return true;
    if (password.size() != PasswordChars) return Refuse(tr("Пароль должен быть 8 символов"), TSettingsField::Password);
    const std::optional<TPassword> bytes =
        TInputFilter::IsSensorText(password) ? PasswordFromText(password.toStdString()) : std::nullopt;
    if (!bytes || password == texts_.DefaultPassword || password == texts_.SerialNumber)
      return Refuse(tr("Недопустимый пароль"), TSettingsField::Password);
    record_.NewPassword = *bytes;
    record_.Mask |= ParamBit(18);
    return true;
  }

  void StoreBluetooth() {
    if (!texts_.BluetoothEnabled) return;
    record_.Bluetooth = texts_.BluetoothOn ? 1 : 0;
    record_.Mask |= ParamBit(23);
  }

  bool CheckAutoIssue() {
    if (!texts_.AutoIssueEnabled) return true;
    if (!IsListIndex(texts_.AutoIssueIndex, AutoIssueItems))
      return Refuse(tr("Некорректное значение"), TSettingsField::AutoIssue);
    const auto seconds =
        Ranged(texts_.AutoIssueInterval, MinAutoIssueSeconds, MaxAutoIssueSeconds,
               tr("Некорректное значение интервала"), tr("Интервал должен быть в диапазоне от 1 до 120"), TSettingsField::AutoIssueInterval);
    if (!seconds) return false;
    record_.AutoIssueMode = static_cast<std::uint8_t>(texts_.AutoIssueIndex);
    record_.AutoIssueInterval = static_cast<std::uint32_t>(*seconds);
    record_.Mask |= ParamBit(41);
    return true;
  }

  bool CheckIdent() {
    if (!texts_.IdentEnabled) return true;
    if (texts_.Ident.size() > BtIdentChars || !TInputFilter::IsSensorText(texts_.Ident))
      return Refuse(tr("Некорректное значение"), TSettingsField::Ident);
    FillTextField(std::span(record_.BtIdent).first(BtIdentChars), texts_.Ident.toStdString());
    record_.Mask |= ParamBit(44);
    return true;
  }

  bool CheckLevels() {
    if (!texts_.LevelsEnabled) return true;
    if (!HasFreeLevelRange(texts_.FirmwareLevel)) {
      const bool zeroEmpty = texts_.EmptyLevel == QStringLiteral("0");
      if (zeroEmpty && texts_.FullLevel == QStringLiteral("4095")) record_.OutputRange = OutputRange4095;
      else if (zeroEmpty && texts_.FullLevel == QStringLiteral("1023")) record_.OutputRange = OutputRange1023;
      else
        return Refuse(tr("Для данной прошивки диапазон должен быть 4095 - 0 или 1023 - 0"), TSettingsField::FullLevel);
      record_.Mask |= ParamBit(35);
      return true;
    }
    const QString outside = tr("Параметр должен быть в диапазоне 0 - 65535");
    const auto full =
        Ranged(texts_.FullLevel, 0, MaxLevelValue, tr("Некорректное значение"), outside, TSettingsField::FullLevel);
    if (!full) return false;
    const auto empty =
        Ranged(texts_.EmptyLevel, 0, MaxLevelValue, tr("Некорректное значение"), outside, TSettingsField::EmptyLevel);
    if (!empty) return false;
    if (*full == *empty) return Refuse(tr("Параметры не могут быть равны"), TSettingsField::FullLevel);
    record_.LevelFull = static_cast<std::uint16_t>(*full);
    record_.LevelEmpty = static_cast<std::uint16_t>(*empty);
    record_.Mask |= ParamBit(46);
    return true;
  }

  const TSettingsTexts& texts_;
  ParamDUTWrite record_;
  TSettingsVerdict verdict_;
};
}  // namespace

TSettingsVerdict TSettingsValidation::Check(const TSettingsTexts& texts) { return TChecks(texts).Run(); }
