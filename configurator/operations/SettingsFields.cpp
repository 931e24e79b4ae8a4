/*
 * Maps the parameter table's named fields to and from the sensor's records. Reading walks
 * NamedFields and turns each present parameter's value into JSON. Writing parses FIELD=VALUE words
 * into a ParamDUTWrite, checks each value against its field's range or text size, and sets that
 * parameter's Mask bit. Parsing fills a local record and copies it out only after every word and
 * the shared-parameter check pass, so a refusal leaves the caller's record as it was. The name
 * lists keep NamedFields' order.
 */
#include "SettingsFields.h"

#include "Cp1251.h"
#include "ParamTable.h"
#include "PemuctlText.h"
#include "SettingsWrite.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <charconv>
#include <set>
#include <string_view>

namespace {

// Integers and texts become JSON scalars. Any other alternative is read as a list of integers and
// becomes a JSON array of numbers.
QJsonValue JsonValue(const TFieldValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return QJsonValue(static_cast<qint64>(*number));
  if (const auto* text = std::get_if<std::string>(&value)) return QJsonValue(QString::fromStdString(*text));
  QJsonArray numbers;
  for (std::int64_t number : std::get<std::vector<std::int64_t>>(value)) numbers.append(static_cast<qint64>(number));
  return numbers;
}

// Only a whole, non-empty run of decimal digits passes. "12" gives 12, while "", "-1", "12a" or a
// value beyond the uint64 range fail, because from_chars must consume the entire text without an
// error.
bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc{} && stop == end;
}

// Sets one named field of `record`; false with the refusal when the value does not fit.
bool SetField(const TNamedField& field, const std::string& value, ParamDUTWrite& record, QString& error) {
  const QString name = QString::fromUtf8(field.Name);
  const TFieldWrite& write = field.Write;
  if (write.Kind == TFieldWriteKind::Number) {
    std::uint64_t number = 0;
    // A number passes only if it parses and lies within the field's Min..Max range.
    if (!ParseUnsigned(value, number) || !write.Range.Holds(number)) {
      error = CliText("Поле %1: нужно целое число от %2 до %3").arg(name).arg(write.Range.Min).arg(write.Range.Max);
      return false;
    }
    write.SetNumber(record, number);
  } else {
    const std::string bytes = ToCp1251(value);
    // A text is refused when its CP1251 bytes exceed the field, when an exact field gets a
    // different length, or when converting back does not give the same text.
    if (bytes.size() > write.Bytes || (write.Exact && bytes.size() != write.Bytes) || FromCp1251(bytes) != value) {
      error = (write.Exact ? CliText("Поле %1: нужно ровно %2 символов") : CliText("Поле %1: не больше %2 символов"))
                  .arg(name)
                  .arg(write.Bytes);
      return false;
    }
    FillTextField(write.TextField(record), value);
  }
  // The bit is set only after the value is stored, so a refused value leaves it clear. Two fields
  // of one parameter set the same bit.
  record.Mask |= ParamBit(field.Id);
  return true;
}

// A parameter whose value two written fields make up needs both: one alone would write the other as 0.
bool SharedParametersWhole(const std::set<std::string>& given, QString& error) {
  // Only writable fields count, and `previous` skips the others. Neighbouring writable fields with
  // the same Id must be both given or both absent. With fields A and B of one Id and only A given,
  // the counts are 1 and 0, and the error names both fields.
  const TNamedField* previous = nullptr;
  for (const TNamedField& field : NamedFields()) {
    if (field.Write.Kind == TFieldWriteKind::None) continue;
    if (previous && previous->Id == field.Id && given.count(previous->Name) != given.count(field.Name)) {
      error = CliText("Поля %1 и %2 задаются вместе")
                  .arg(QString::fromUtf8(previous->Name), QString::fromUtf8(field.Name));
      return false;
    }
    previous = &field;
  }
  return true;
}

}  // namespace

std::vector<TParamField> PresentParamFields(const paramDUT& params) {
  std::vector<TParamField> fields;
  for (const TNamedField& field : NamedFields())
    if (field.Read && params.Has(field.Id)) fields.push_back({field.Name, JsonValue(field.Read(params))});
  return fields;
}

QJsonObject SettingsToJson(const paramDUT& params) {
  QJsonObject object;
  for (const TParamField& field : PresentParamFields(params)) object.insert(field.Name, field.Value);
  return object;
}

bool ParseWriteFields(const std::vector<std::string>& words, ParamDUTWrite& record, bool& addressGiven,
                      QString& error) {
  ParamDUTWrite built;
  std::set<std::string> given;
  // An empty word list is refused before any parsing.
  if (words.empty()) {
    error = CliText("Не указаны поля для записи (ПОЛЕ=ЗНАЧЕНИЕ)");
    return false;
  }
  for (const std::string& word : words) {
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    // A word without '=' gets an empty value here only so the code can go on. It is refused just
    // below, with the whole word as its name.
    const std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
    const QString qname = QString::fromStdString(name);
    if (equals == std::string::npos) {
      error = CliText("Ожидается ПОЛЕ=ЗНАЧЕНИЕ: %1").arg(QString::fromStdString(word));
      return false;
    }
    // Repeats are checked before the name lookup, so "X=1 X=2" is reported as repeated even when X
    // is unknown.
    if (!given.insert(name).second) {
      error = CliText("Поле %1 указано дважды").arg(qname);
      return false;
    }
    const TNamedField* field = FindNamedField(name);
    if (!field || field->Write.Kind == TFieldWriteKind::None) {
      error = CliText("Неизвестное поле: %1").arg(qname);
      return false;
    }
    // SetField has already written `error`.
    if (!SetField(*field, value, built, error)) return false;
  }
  if (!SharedParametersWhole(given, error)) return false;
  // Set only on success, from the names given rather than from the Mask.
  addressGiven = given.count("Address") != 0;
  record = built;
  return true;
}

std::vector<TSettingsFieldName> SettingsFieldNames() {
  std::vector<TSettingsFieldName> names;
  for (const TNamedField& field : NamedFields())
    if (field.Read) names.push_back({field.Name, QCoreApplication::translate("ParamTable", field.DisplayName)});
  return names;
}

QStringList WritableFieldNames(std::uint64_t mask) {
  QStringList names;
  for (const TNamedField& field : NamedFields())
    if (field.Write.Kind != TFieldWriteKind::None && (mask & ParamBit(field.Id)) != 0) names.append(field.Name);
  return names;
}
