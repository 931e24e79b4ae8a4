/*
 * Turns a sensor profile's [Settings] texts into the named settings fields the sensor's read
 * gives. The Keys table pairs each stored key with its field and a kind, and is the only shared
 * state; it is read-only and in the page's writing order. ProfileValue reads one key through
 * ProfileText and keeps the text only when it fits its kind's rule. ProfileSettings applies that
 * to every key and keeps the keys that give a value. ReadProfileSettings first loads a file into a
 * TIniFile.
 */
#include "SensorProfileFields.h"

#include "SensorLimits.h"
#include "TIniFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {
const QString SettingsSection = QStringLiteral("Settings");
constexpr double MillivoltsPerVolt = 1000.0;

using Kind = TProfileValueKind;
// Stored key, then field name, then kind. Stored and field names may differ: "AveragingTime" in
// the file stands for the field "AverageTime". Each Choice entry carries its list size as the
// exclusive bound.
const TProfileKey Keys[] = {
    {"IDSmart", "BtIdent", Kind::Text},
    {"FullTank", "FullTank", Kind::Number},
    {"EmptyTank", "EmptyTank", Kind::Number},
    {"AveragingTime", "AverageTime", Kind::Number},
    {"Address", "Address", Kind::Number},
    {"BaudRate", "BaudRate", Kind::LineSpeed},
    {"AutoIssue", "AutoIssueMode", Kind::Choice, AutoIssueModeChoices},
    {"AutoIssueInterval", "AutoIssueInterval", Kind::Number},
    {"Protocol", "Protocol", Kind::Choice, ProtocolChoices},
    {"FormatOut", "OutputFormat", Kind::Choice, OutputFormatChoices},
    {"FreqTypeSignal", "FreqMode", Kind::Choice, FreqModeChoices},
    {"FullTankFreq", "FreqFull", Kind::Number},
    {"EmptyTankFreq", "FreqEmpty", Kind::Number},
    {"FullTankAnalog", "AnalogFull", Kind::Volts},
    {"EmptyTankAnalog", "AnalogEmpty", Kind::Volts},
    {"ActivateBT", "Bluetooth", Kind::OnOff},
};

// Takes a whole number of zero or more after trimming blanks: " 12 " gives 12, while "-3", "1.5"
// and "" give nothing. Empty text fails toLongLong, so an absent key gives nothing as well.
std::optional<qint64> ProfileNumber(const QString& text) {
  bool ok = false;
  const qint64 number = text.trimmed().toLongLong(&ok);
  if (!ok || number < 0) return std::nullopt;
  return number;
}

std::optional<qint64> Millivolts(QString text) {
  text = text.trimmed().replace(u',', u'.');
  if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; }))
    return std::nullopt;
  bool ok = false;
  const double volts = text.toDouble(&ok);
  // Text made only of digits and points can still fail here, as "1.2.3" does.
  if (!ok || !std::isfinite(volts)) return std::nullopt;
  // Rounds to the nearest millivolt: "0.0004" gives 0 and "3.3006" gives 3301.
  return std::llround(volts * MillivoltsPerVolt);
}
}  // namespace

std::span<const TProfileKey> ProfileKeys() { return Keys; }

// A linear search of the table. A field that is not in the table throws std::logic_error and never
// falls back to another key.
const TProfileKey& ProfileKeyOf(std::string_view field) {
  for (const TProfileKey& key : Keys)
    if (field == key.Field) return key;
  throw std::logic_error("no profile key for a settings field");
}

QString ProfileText(const TSettingsStore& file, const TProfileKey& key) {
  return file.Value(SettingsSection, QString::fromLatin1(key.Key));
}

QJsonValue ProfileValue(const TSettingsStore& file, const TProfileKey& key) {
  const QString text = ProfileText(file, key);
  std::optional<qint64> number;
  switch (key.Kind) {
    // Empty text counts as no value, so an empty identifier is left out rather than sent as "".
    case Kind::Text: return text.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(text);
    case Kind::Volts: number = Millivolts(text); break;
    case Kind::OnOff: {
      bool ok = false;
      const int value = text.trimmed().toInt(&ok);
      // Unlike ProfileNumber, toInt accepts a sign, so "-1" is on as well. "7" gives 1 and "0"
      // gives 0, and unreadable text gives nothing.
      if (ok) number = value != 0 ? 1 : 0;
      break;
    }
    case Kind::Choice:
      number = ProfileNumber(text);
      // Choices is exclusive: with 3 choices, "2" is kept and "3" is dropped.
      if (number && *number >= key.Choices) number.reset();
      break;
    case Kind::LineSpeed:
      number = ProfileNumber(text);
      // Only a whole number that appears in LineSpeedsBaud passes, and any other speed is dropped.
      if (number && std::find(LineSpeedsBaud.begin(), LineSpeedsBaud.end(), *number) == LineSpeedsBaud.end())
        number.reset();
      break;
    case Kind::Number: number = ProfileNumber(text); break;
  }
  // An undefined value lets ProfileSettings tell "no value" apart from a real 0.
  return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Undefined);
}

QJsonObject ProfileSettings(const TSettingsStore& file) {
  QJsonObject settings;
  for (const TProfileKey& key : Keys) {
    const QJsonValue value = ProfileValue(file, key);
    // Only keys that give a value become fields, so the object can be compared field by field with
    // a sensor read.
    if (!value.isUndefined()) settings.insert(QString::fromLatin1(key.Field), value);
  }
  return settings;
}

bool ReadProfileSettings(const QString& path, QJsonObject& settings, QString* error) {
  // A mistyped path must not pass for a profile without settings.
  if (!QFileInfo::exists(path)) {
    if (error) *error = QCoreApplication::translate("SensorProfileFields", "Файл профиля не найден: %1").arg(path);
    return false;
  }
  TIniFile file;
  // Load reads a missing file as empty, which is why existence is checked before it; here it fails
  // only on a file it cannot read, and it fills `error` itself.
  if (!file.Load(path, error)) return false;
  settings = ProfileSettings(file);
  return true;
}
