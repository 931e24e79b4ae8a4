/*
 * Turns the settings page's texts into one sensor write record, or into the first refusal and the
 * control it points at. Each check parses one text or list index, stores the value in record_ and
 * sets that parameter's bit in Mask, so the mask lists what the write carries. Checks run in a
 * fixed order, and the first failure fills verdict_ and ends the run. The record is copied into
 * the verdict only when every check has passed. Each call makes a fresh TChecks, so nothing
 * carries over between calls.
 */
#include "TSettingsValidation.h"

#include "PasswordCodec.h"
#include "PlainNumber.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"
#include "SettingsValidators.h"
#include "TInputFilter.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <span>

namespace {
constexpr double MillivoltsPerVolt = 1000.0;

// This is the index in the signal type list at which the frequency fields are checked; any other
// index skips them.
constexpr int FrequencySignalIndex = 0;

// Digits with at most one decimal separator, "," or ".", and at least one digit.
std::optional<double> Volts(const QString& text) {
  // Example: "1,25" becomes "1.25" and gives 1.25, while ".", "", "-1", "1 V" and "1.2,3" (two
  // separators after the replace) all give nothing.
  QString normalised = text;
  normalised.replace(u',', u'.');
  bool digit = false;
  int separators = 0;
  for (const QChar c : normalised) {
    if (c == u'.')
      ++separators;
    else if (c >= u'0' && c <= u'9')
      digit = true;
    else
      return std::nullopt;
  }
  if (!digit || separators > 1) return std::nullopt;
  bool ok = false;
  const double value = normalised.toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

// An index of -1, meaning a list with nothing selected, fails here.
bool IsListIndex(int index, int items) { return index >= 0 && index < items; }

// Accumulates the record; the first refusal ends the checks.
class TChecks {
  Q_DECLARE_TR_FUNCTIONS(TSettingsValidation)

 public:
  // Only a reference is kept, so the texts must outlive the checks; Check ensures this by running
  // a temporary within one expression.
  explicit TChecks(const TSettingsTexts& texts) : texts_(texts) {}

  TSettingsVerdict Run() {
    if (!CheckAddress() || !CheckBaudRate() ||
        !CheckTank(texts_.FullTank, TSettingsField::FullTank, record_.FullTank, ParamId::FullTank) ||
        !CheckOutputGroup() ||
        !CheckTank(texts_.EmptyTank, TSettingsField::EmptyTank, record_.EmptyTank, ParamId::EmptyTank) ||
        !CheckAveraging() || !CheckPassword())
      return verdict_;
    // Bluetooth cannot fail, so it sits between the two chains of checks.
    StoreBluetooth();
    if (!CheckAutoIssue() || !CheckIdent() || !CheckLevels()) return verdict_;
    verdict_.Record = record_;
    return verdict_;
  }

 private:
  // The model's refusal texts carry this page's translation context.
  bool Refuse(const char* text, TSettingsField field) {
    // Returns false so that a check can end with return Refuse(...).
    verdict_.Refusal = tr(text);
    verdict_.Field = field;
    return false;
  }

  // The number when the rule accepts it, else the rule's refusal at `field`.
  std::optional<std::uint64_t> Ranged(const QString& text, const TNumberRule& rule, TSettingsField field) {
    const std::optional<std::uint64_t> value = PlainNumber(text);
    // NumberRefusal is handed the value even when PlainNumber gave none, and decides on that case
    // itself.
    if (const char* refused = NumberRefusal(rule, value)) {
      Refuse(refused, field);
      return std::nullopt;
    }
    return value;
  }

  bool CheckAddress() {
    const auto address = Ranged(texts_.NetAddr, PageAddressRule, TSettingsField::NetAddr);
    if (!address) return false;
    // A list showing nothing (the sensor reported a value outside it) must not be written as 0xFF.
    if (!IsListIndex(texts_.ProtocolIndex, ProtocolChoices))
      return Refuse(PageNoProtocolText, TSettingsField::ProtocolVersion);
    if (!IsListIndex(texts_.FormatIndex, OutputFormatChoices))
      return Refuse(PageInvalidValueText, TSettingsField::FormatOut);
    record_.Address = static_cast<std::uint8_t>(*address);
    record_.Protocol = static_cast<std::uint8_t>(texts_.ProtocolIndex);
    record_.OutputFormat = static_cast<std::uint8_t>(texts_.FormatIndex);
    record_.Mask |= ParamBit(ParamId::Address) | ParamBit(ParamId::Protocol) | ParamBit(ParamId::OutputFormat);
    return true;
  }

  bool CheckBaudRate() {
    const auto speed = Ranged(texts_.BaudRate, PageSpeedRule, TSettingsField::BaudRate);
    if (!speed) return false;
    record_.BaudRate = static_cast<std::uint32_t>(*speed);
    record_.Mask |= ParamBit(ParamId::BaudRate);
    return true;
  }

  bool CheckTank(const QString& text, TSettingsField field, std::uint32_t& target, std::uint8_t id) {
    const auto value = Ranged(text, PageTankRule, field);
    if (!value) return false;
    target = static_cast<std::uint32_t>(*value);
    record_.Mask |= ParamBit(id);
    return true;
  }

  // Only the group on show is checked, so the other group's fields and bits stay out of the
  // record.
  bool CheckOutputGroup() { return texts_.AnalogOutput ? CheckAnalog() : CheckFrequencies(); }

  bool CheckFrequencies() {
    // With the type list disabled, no FreqMode is written and both frequencies are checked. With
    // it enabled, a non-frequency mode writes only the mode.
    if (texts_.TypeSignalEnabled) {
      if (!IsListIndex(texts_.TypeSignalIndex, FreqModeChoices))
        return Refuse(PageInvalidValueText, TSettingsField::TypeSignal);
      record_.FreqMode = static_cast<std::uint8_t>(texts_.TypeSignalIndex);
      record_.Mask |= ParamBit(ParamId::FreqMode);
      if (texts_.TypeSignalIndex != FrequencySignalIndex) return true;
    }
    const auto full = Ranged(texts_.FreqOutFull, PageFrequencyRule, TSettingsField::FreqOutFull);
    if (!full) return false;
    record_.FreqFull = static_cast<std::uint16_t>(*full);
    record_.Mask |= ParamBit(ParamId::FreqFull);
    const auto empty = Ranged(texts_.FreqOutEmpty, PageFrequencyRule, TSettingsField::FreqOutEmpty);
    if (!empty) return false;
    record_.FreqEmpty = static_cast<std::uint16_t>(*empty);
    record_.Mask |= ParamBit(ParamId::FreqEmpty);
    return true;
  }

  bool CheckAnalog() {
    // Without a link there is no range to check against: the write stops here, silently.
    if (!texts_.AnalogMaxVolts) return false;
    return CheckVolts(texts_.FullTankAnalog, TSettingsField::FullTankAnalog, record_.AnalogFull,
                      ParamId::AnalogFull) &&
           CheckVolts(texts_.EmptyTankAnalog, TSettingsField::EmptyTankAnalog, record_.AnalogEmpty,
                      ParamId::AnalogEmpty);
  }

  bool CheckVolts(const QString& text, TSettingsField field, std::uint16_t& millivolts, std::uint8_t id) {
    const std::optional<double> volts = Volts(text);
    if (const char* refused = AnalogVoltsRefusal(volts, *texts_.AnalogMaxVolts)) return Refuse(refused, field);
    // Rounded to the nearest millivolt: the sensor's own value shows as volts with two decimals and must come
    // back unchanged when written again.
    millivolts = static_cast<std::uint16_t>(std::lround(*volts * MillivoltsPerVolt));
    record_.Mask |= ParamBit(id);
    return true;
  }

  bool CheckAveraging() {
    const auto seconds = Ranged(texts_.TimeAveraging, PageAveragingRule, TSettingsField::TimeAveraging);
    if (!seconds) return false;
    record_.AverageTime = static_cast<std::uint16_t>(*seconds);
    // The averaging type is written as 0 together with the time.
    record_.AverageType = 0;
    record_.Mask |= ParamBit(ParamId::AverageTime) | ParamBit(ParamId::AverageType);
    return true;
  }

  bool CheckPassword() {
    const QString& password = texts_.Password;
    // No bit is set, so the write leaves the sensor's password alone.
    if (password.isEmpty()) return true;
    const std::optional<TPassword> bytes =
        TInputFilter::IsSensorText(password) ? PasswordFromText(password.toStdString()) : std::nullopt;
    // A text the sensor cannot hold, the factory password and the serial number as shown all count
    // as unusable. The refusal is then chosen from the length and this flag.
    const bool usable = bytes && password != texts_.DefaultPassword && password != texts_.SerialNumber;
    if (const char* refused = PagePasswordRefusal(static_cast<std::size_t>(password.size()), usable))
      return Refuse(refused, TSettingsField::Password);
    record_.NewPassword = *bytes;
    record_.Mask |= ParamBit(ParamId::Password);
    return true;
  }

  void StoreBluetooth() {
    if (!texts_.BluetoothEnabled) return;
    record_.Bluetooth = texts_.BluetoothOn ? 1 : 0;
    record_.Mask |= ParamBit(ParamId::Bluetooth);
  }

  bool CheckAutoIssue() {
    // Mode and interval share the one AutoIssue bit, so both are checked before either is stored.
    if (!texts_.AutoIssueEnabled) return true;
    if (!IsListIndex(texts_.AutoIssueIndex, AutoIssueModeChoices))
      return Refuse(PageInvalidValueText, TSettingsField::AutoIssue);
    const auto seconds = Ranged(texts_.AutoIssueInterval, PageAutoIssueRule, TSettingsField::AutoIssueInterval);
    if (!seconds) return false;
    record_.AutoIssueMode = static_cast<std::uint8_t>(texts_.AutoIssueIndex);
    record_.AutoIssueInterval = static_cast<std::uint32_t>(*seconds);
    record_.Mask |= ParamBit(ParamId::AutoIssue);
    return true;
  }

  bool CheckIdent() {
    if (!texts_.IdentEnabled) return true;
    // An ident longer than BtIdentChars, or with characters the sensor cannot take, is refused.
    // FillTextField then writes into the first BtIdentChars bytes of BtIdent.
    if (texts_.Ident.size() > BtIdentChars || !TInputFilter::IsSensorText(texts_.Ident))
      return Refuse(PageInvalidValueText, TSettingsField::Ident);
    FillTextField(std::span(record_.BtIdent).first(BtIdentChars), texts_.Ident.toStdString());
    record_.Mask |= ParamBit(ParamId::BtIdent);
    return true;
  }

  bool CheckLevels() {
    if (!texts_.LevelsEnabled) return true;
    // This branch covers firmware without a free range, judged from FirmwareLevel (major * 100 +
    // minor). The two texts must map through FixedOutputRange to a single OutputRange code, and
    // any other pair is refused at FullLevel.
    if (!HasFreeLevelRange(texts_.FirmwareLevel)) {
      const std::optional<std::uint8_t> range =
          FixedOutputRange(texts_.FullLevel.toStdString(), texts_.EmptyLevel.toStdString());
      if (!range) return Refuse(PageFixedLevelsText, TSettingsField::FullLevel);
      record_.OutputRange = *range;
      record_.Mask |= ParamBit(ParamId::OutputRange);
      return true;
    }
    const auto full = Ranged(texts_.FullLevel, PageLevelRule, TSettingsField::FullLevel);
    if (!full) return false;
    const auto empty = Ranged(texts_.EmptyLevel, PageLevelRule, TSettingsField::EmptyLevel);
    if (!empty) return false;
    // Only equal levels are refused, so full below empty passes; for example full 100 and empty
    // 900 pass if the rule admits both.
    if (*full == *empty) return Refuse(PageEqualLevelsText, TSettingsField::FullLevel);
    record_.LevelFull = static_cast<std::uint16_t>(*full);
    record_.LevelEmpty = static_cast<std::uint16_t>(*empty);
    record_.Mask |= ParamBit(ParamId::LevelRange);
    return true;
  }

  const TSettingsTexts& texts_;
  ParamDUTWrite record_;
  TSettingsVerdict verdict_;
};
}  // namespace

TSettingsVerdict TSettingsValidation::Check(const TSettingsTexts& texts) { return TChecks(texts).Run(); }
