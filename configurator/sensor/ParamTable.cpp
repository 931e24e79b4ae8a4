#include "ParamTable.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "SensorFeatures.h"
#include "SensorParamIds.h"
#include "TranslatableText.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

template <typename T>
constexpr TValueRange WholeField() {
  return {0, static_cast<std::int64_t>(std::numeric_limits<T>::max())};
}
constexpr TValueRange FlagRange{0, 1};
constexpr TValueRange AutoIssueIntervalField{0, 0xFFFFFF};  // the low 24 bits of parameter 41

#define PEMU_READ_NUMBER(field) [](const paramDUT& p) { return TFieldValue(static_cast<std::int64_t>(p.field)); }
#define PEMU_READ_TEXT(field) [](const paramDUT& p) { return TFieldValue(p.field); }
#define PEMU_WRITE_NUMBER(field, range)                                                                              \
  TFieldWrite {                                                                                                      \
    .Kind = TFieldWriteKind::Number, .Range = range,                                                                 \
    .SetNumber = [](ParamDUTWrite& r, std::uint64_t v) { r.field = static_cast<decltype(ParamDUTWrite::field)>(v); } \
  }
#define PEMU_WRITE_WHOLE(field) PEMU_WRITE_NUMBER(field, WholeField<decltype(ParamDUTWrite::field)>())
#define PEMU_WRITE_TEXT(field, bytes, exact)                                       \
  TFieldWrite {                                                                    \
    .Kind = TFieldWriteKind::Text, .Bytes = bytes, .Exact = exact,                 \
    .TextField = [](ParamDUTWrite& r) { return std::span<std::uint8_t>(r.field); } \
  }

const TNamedField Fields[] = {
    {"Address", PEMU_TRANSLATE_NOOP("ParamTable", "Адрес"), ParamId::Address, PEMU_READ_NUMBER(Address),
     PEMU_WRITE_NUMBER(Address, SensorAddressRange)},
    {"Protocol", PEMU_TRANSLATE_NOOP("ParamTable", "Протокол"), ParamId::Protocol, PEMU_READ_NUMBER(Protocol),
     PEMU_WRITE_WHOLE(Protocol)},
    {"BaudRate", PEMU_TRANSLATE_NOOP("ParamTable", "Скорость обмена"), ParamId::BaudRate, PEMU_READ_NUMBER(BaudRate),
     PEMU_WRITE_WHOLE(BaudRate)},
    {"FullTank", PEMU_TRANSLATE_NOOP("ParamTable", "Полный бак"), ParamId::FullTank, PEMU_READ_NUMBER(FullTank),
     PEMU_WRITE_WHOLE(FullTank)},
    {"EmptyTank", PEMU_TRANSLATE_NOOP("ParamTable", "Пустой бак"), ParamId::EmptyTank, PEMU_READ_NUMBER(EmptyTank),
     PEMU_WRITE_WHOLE(EmptyTank)},
    {"AverageTime", PEMU_TRANSLATE_NOOP("ParamTable", "Время усреднения"), ParamId::AverageTime,
     PEMU_READ_NUMBER(AverageTime), PEMU_WRITE_WHOLE(AverageTime)},
    {"Temperature",
     PEMU_TRANSLATE_NOOP("ParamTable", "Температура"),
     ParamId::Temperature,
     PEMU_READ_NUMBER(Temperature),
     {}},
    {"PrimaryData",
     PEMU_TRANSLATE_NOOP("ParamTable", "Первичные данные"),
     ParamId::PrimaryData,
     PEMU_READ_NUMBER(PrimaryData),
     {}},
    {"Level", PEMU_TRANSLATE_NOOP("ParamTable", "Уровень"), ParamId::Level, PEMU_READ_NUMBER(Level), {}},
    {"HardwareType",
     PEMU_TRANSLATE_NOOP("ParamTable", "Тип устройства"),
     ParamId::HardwareType,
     PEMU_READ_NUMBER(HardwareType),
     {}},
    {"FirmwareText",
     PEMU_TRANSLATE_NOOP("ParamTable", "Версия прошивки"),
     ParamId::FirmwareText,
     PEMU_READ_TEXT(FirmwareText),
     {}},
    {"SerialNumber",
     PEMU_TRANSLATE_NOOP("ParamTable", "Серийный номер"),
     ParamId::SerialNumber,
     PEMU_READ_NUMBER(SerialNumber),
     {}},
    {"Status", PEMU_TRANSLATE_NOOP("ParamTable", "Слово состояния"), ParamId::Status, PEMU_READ_NUMBER(Status), {}},
    {"AverageType", PEMU_TRANSLATE_NOOP("ParamTable", "Тип усреднения"), ParamId::AverageType,
     PEMU_READ_NUMBER(AverageType), PEMU_WRITE_WHOLE(AverageType)},
    {"FreqFull", PEMU_TRANSLATE_NOOP("ParamTable", "Частота полного бака"), ParamId::FreqFull,
     PEMU_READ_NUMBER(FreqFull), PEMU_WRITE_WHOLE(FreqFull)},
    {"FreqEmpty", PEMU_TRANSLATE_NOOP("ParamTable", "Частота пустого бака"), ParamId::FreqEmpty,
     PEMU_READ_NUMBER(FreqEmpty), PEMU_WRITE_WHOLE(FreqEmpty)},
    // The settings password is a secret: written, never shown.
    {"NewPassword", PEMU_TRANSLATE_NOOP("ParamTable", "Новый пароль"), ParamId::Password, nullptr,
     PEMU_WRITE_TEXT(NewPassword, PasswordBytes, true)},
    {"Capabilities",
     PEMU_TRANSLATE_NOOP("ParamTable", "Возможности"),
     ParamId::Capabilities,
     PEMU_READ_NUMBER(Capabilities),
     {}},
    {"LevelRaw",
     PEMU_TRANSLATE_NOOP("ParamTable", "Необработанный уровень"),
     ParamId::LevelRaw,
     PEMU_READ_NUMBER(LevelRaw),
     {}},
    {"Bluetooth", PEMU_TRANSLATE_NOOP("ParamTable", "Bluetooth"), ParamId::Bluetooth, PEMU_READ_NUMBER(Bluetooth),
     PEMU_WRITE_NUMBER(Bluetooth, FlagRange)},
    {"ThermoComp", PEMU_TRANSLATE_NOOP("ParamTable", "Термокомпенсация"), ParamId::ThermoComp,
     PEMU_READ_NUMBER(ThermoComp), PEMU_WRITE_NUMBER(ThermoComp, FlagRange)},
    {"InclValues",
     PEMU_TRANSLATE_NOOP("ParamTable", "Показания инклинометра"),
     ParamId::InclValues,
     [](const paramDUT& p) {
       return TFieldValue(std::vector<std::int64_t>(p.InclValues.begin(), p.InclValues.end()));
     },
     {}},
    {"OutputFormat", PEMU_TRANSLATE_NOOP("ParamTable", "Формат выхода"), ParamId::OutputFormat,
     PEMU_READ_NUMBER(OutputFormat), PEMU_WRITE_WHOLE(OutputFormat)},
    {"PulseCount",
     PEMU_TRANSLATE_NOOP("ParamTable", "Число импульсов"),
     ParamId::PulseCount,
     PEMU_READ_NUMBER(PulseCount),
     {}},
    {"Roll", PEMU_TRANSLATE_NOOP("ParamTable", "Крен"), ParamId::Roll, PEMU_READ_NUMBER(Roll), {}},
    {"Pitch", PEMU_TRANSLATE_NOOP("ParamTable", "Тангаж"), ParamId::Pitch, PEMU_READ_NUMBER(Pitch), {}},
    {"OutputValue",
     PEMU_TRANSLATE_NOOP("ParamTable", "Значение на выходе"),
     ParamId::OutputValue,
     PEMU_READ_NUMBER(OutputValue),
     {}},
    {"FreqMode", PEMU_TRANSLATE_NOOP("ParamTable", "Тип частотного сигнала"), ParamId::FreqMode,
     PEMU_READ_NUMBER(FreqMode), PEMU_WRITE_WHOLE(FreqMode)},
    {"OutputRange", PEMU_TRANSLATE_NOOP("ParamTable", "Диапазон выхода"), ParamId::OutputRange,
     PEMU_READ_NUMBER(OutputRange), PEMU_WRITE_WHOLE(OutputRange)},
    {"AutoTarePoints",
     PEMU_TRANSLATE_NOOP("ParamTable", "Точки автотарировки"),
     ParamId::AutoTareState,
     PEMU_READ_NUMBER(AutoTarePoints),
     {}},
    {"PumpOn",
     PEMU_TRANSLATE_NOOP("ParamTable", "Насос включён"),
     ParamId::AutoTareState,
     PEMU_READ_NUMBER(PumpOn),
     {}},
    {"FlowValue", PEMU_TRANSLATE_NOOP("ParamTable", "Расход"), ParamId::FlowValue, PEMU_READ_NUMBER(FlowValue), {}},
    {"AnalogFull", PEMU_TRANSLATE_NOOP("ParamTable", "Напряжение полного бака"), ParamId::AnalogFull,
     PEMU_READ_NUMBER(AnalogFull), PEMU_WRITE_WHOLE(AnalogFull)},
    {"AnalogEmpty", PEMU_TRANSLATE_NOOP("ParamTable", "Напряжение пустого бака"), ParamId::AnalogEmpty,
     PEMU_READ_NUMBER(AnalogEmpty), PEMU_WRITE_WHOLE(AnalogEmpty)},
    {"AutoIssueMode", PEMU_TRANSLATE_NOOP("ParamTable", "Режим автовыдачи"), ParamId::AutoIssue,
     PEMU_READ_NUMBER(AutoIssueMode), PEMU_WRITE_WHOLE(AutoIssueMode)},
    {"AutoIssueInterval", PEMU_TRANSLATE_NOOP("ParamTable", "Интервал автовыдачи"), ParamId::AutoIssue,
     PEMU_READ_NUMBER(AutoIssueInterval), PEMU_WRITE_NUMBER(AutoIssueInterval, AutoIssueIntervalField)},
    {"DryTank", PEMU_TRANSLATE_NOOP("ParamTable", "Сухой бак"), ParamId::DryTank, PEMU_READ_NUMBER(DryTank),
     PEMU_WRITE_WHOLE(DryTank)},
    {"WetTank", PEMU_TRANSLATE_NOOP("ParamTable", "Мокрый бак"), ParamId::WetTank, PEMU_READ_NUMBER(WetTank),
     PEMU_WRITE_WHOLE(WetTank)},
    {"BtIdent", PEMU_TRANSLATE_NOOP("ParamTable", "Имя Bluetooth"), ParamId::BtIdent, PEMU_READ_TEXT(BtIdent),
     PEMU_WRITE_TEXT(BtIdent, BtIdentBytes, false)},
    {"DryWetValue",
     PEMU_TRANSLATE_NOOP("ParamTable", "Значение сухой/мокрый"),
     ParamId::DryWetValue,
     PEMU_READ_NUMBER(DryWetValue),
     {}},
    {"LevelFull", PEMU_TRANSLATE_NOOP("ParamTable", "Уровень полного бака"), ParamId::LevelRange,
     PEMU_READ_NUMBER(LevelFull), PEMU_WRITE_WHOLE(LevelFull)},
    {"LevelEmpty", PEMU_TRANSLATE_NOOP("ParamTable", "Уровень пустого бака"), ParamId::LevelRange,
     PEMU_READ_NUMBER(LevelEmpty), PEMU_WRITE_WHOLE(LevelEmpty)},
    {"Pin", PEMU_TRANSLATE_NOOP("ParamTable", "Pin-код"), ParamId::Pin, PEMU_READ_TEXT(Pin),
     PEMU_WRITE_TEXT(Pin, PinBytes, true)},
    {"PinEnabled", PEMU_TRANSLATE_NOOP("ParamTable", "Pin-код включён"), ParamId::MonitorFlags,
     PEMU_READ_NUMBER(PinEnabled), PEMU_WRITE_NUMBER(PinEnabled, FlagRange)},
    {"OldFormat", PEMU_TRANSLATE_NOOP("ParamTable", "Старый формат данных"), ParamId::MonitorFlags,
     PEMU_READ_NUMBER(OldFormat), PEMU_WRITE_NUMBER(OldFormat, FlagRange)},
};

#undef PEMU_WRITE_TEXT
#undef PEMU_WRITE_WHOLE
#undef PEMU_WRITE_NUMBER
#undef PEMU_READ_TEXT
#undef PEMU_READ_NUMBER

// The little-endian codecs of a value whose width is its field's.
template <typename T>
T GetLE(const std::uint8_t* at) {
  if constexpr (sizeof(T) == 1) return static_cast<T>(at[0]);
  if constexpr (sizeof(T) == 2) return static_cast<T>(GetU16(at));
  if constexpr (sizeof(T) == 4) return static_cast<T>(GetU32(at));
}
template <typename T>
void PutLE(std::uint8_t* at, T value) {
  if constexpr (sizeof(T) == 1) at[0] = static_cast<std::uint8_t>(value);
  if constexpr (sizeof(T) == 2) PutU16(at, static_cast<std::uint16_t>(value));
  if constexpr (sizeof(T) == 4) PutU32(at, static_cast<std::uint32_t>(value));
}
template <auto Field, typename Record>
using FieldType = std::remove_cvref_t<decltype(std::declval<Record&>().*Field)>;

// A parameter of one number, named alike in both records.
template <auto Field>
void DecodeNumber(const std::uint8_t* value, paramDUT& params) {
  params.*Field = GetLE<FieldType<Field, paramDUT>>(value);
}
template <auto Field>
void EncodeNumber(const ParamDUTWrite& record, std::uint8_t* value) {
  PutLE(value, record.*Field);
}
template <auto Field>
void TakeNumber(const std::uint8_t* value, ParamDUTWrite& record) {
  record.*Field = GetLE<FieldType<Field, ParamDUTWrite>>(value);
}

// A text ends at its first zero byte inside its field.
std::string GetText(const std::uint8_t* at, std::size_t fieldBytes) {
  const std::uint8_t* end = std::find(at, at + fieldBytes, std::uint8_t{0});
  return FromCp1251(std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at)));
}
template <auto Field, std::size_t Bytes>
void DecodeText(const std::uint8_t* value, paramDUT& params) {
  params.*Field = GetText(value, Bytes);
}
// A text a write carries: its Windows-1251 bytes, the first Bytes of the record's field.
template <auto Field, std::size_t Bytes>
void EncodeBytes(const ParamDUTWrite& record, std::uint8_t* value) {
  std::copy_n((record.*Field).begin(), Bytes, value);
}
template <auto Field, std::size_t Bytes>
void TakeBytes(const std::uint8_t* value, ParamDUTWrite& record) {
  std::copy_n(value, Bytes, (record.*Field).begin());
}
template <auto Field>
void DecodeWords(const std::uint8_t* value, paramDUT& params) {
  auto& words = params.*Field;
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = GetLE<std::remove_cvref_t<decltype(words[0])>>(value + 2 * i);
}

constexpr std::uint32_t AutoIssueIntervalMask = 0x00FFFFFFu;  // the low 24 bits; the mode is the top byte
constexpr std::uint8_t PinEnabledBit = 0x01;
constexpr std::uint8_t OldFormatBit = 0x02;

#define PEMU_NUMBER(field) \
  DecodeNumber<&paramDUT::field>, EncodeNumber<&ParamDUTWrite::field>, TakeNumber<&ParamDUTWrite::field>
#define PEMU_READ_ONLY(decode) decode, nullptr, nullptr, TEchoRule::None

const TParamRow Rows[] = {
    {ParamId::Address, {}, PEMU_NUMBER(Address), TEchoRule::Value, nullptr},
    {ParamId::Protocol, TValueRange{0, ProtocolChoices - 1}, PEMU_NUMBER(Protocol), TEchoRule::Value, nullptr},
    // Any speed the line may run at; the page writes any speed from 1 up (WrittenSpeedRangeBaud).
    {ParamId::BaudRate, TValueRange{1, LineSpeedsBaud.back()}, PEMU_NUMBER(BaudRate), TEchoRule::Value, nullptr},
    {ParamId::FullTank, {}, PEMU_NUMBER(FullTank), TEchoRule::Value, nullptr},
    {ParamId::EmptyTank, {}, PEMU_NUMBER(EmptyTank), TEchoRule::Value, nullptr},
    // One below the page's top (AveragingRangeS) on purpose: the decoder has always dropped a reported 200 s while
    // the page writes up to 200, and this table keeps what each side did.
    {ParamId::AverageTime, TValueRange{AveragingRangeS.Min, AveragingRangeS.Max - 1}, PEMU_NUMBER(AverageTime),
     TEchoRule::Value, nullptr},
    {ParamId::Temperature, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::Temperature>), nullptr},
    {ParamId::PrimaryData, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::PrimaryData>), nullptr},
    {ParamId::Level, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::Level>), nullptr},
    {ParamId::HardwareType, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::HardwareType>), nullptr},
    {ParamId::FirmwareText, {}, PEMU_READ_ONLY((DecodeText<&paramDUT::FirmwareText, FirmwareTextBytes>)), nullptr},
    {ParamId::SerialNumber, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::SerialNumber>), nullptr},
    {ParamId::Status,
     {},
     PEMU_READ_ONLY([](const std::uint8_t* value, paramDUT& p) {
       p.Status = GetU32(value);
       p.BootMode = (p.Status & StatusBootLoader) != 0;
     }),
     nullptr},
    {ParamId::AverageType, TValueRange{0, AverageTypeChoices - 1}, PEMU_NUMBER(AverageType), TEchoRule::Value,
     nullptr},
    {ParamId::Param15, {}, PEMU_READ_ONLY(DecodeWords<&paramDUT::Param15>), nullptr},
    {ParamId::FreqFull, OutputFrequencyRangeHz, PEMU_NUMBER(FreqFull), TEchoRule::Value,
     [](int, std::uint32_t caps) { return !HasAnalogOutput(caps); }},
    {ParamId::FreqEmpty, OutputFrequencyRangeHz, PEMU_NUMBER(FreqEmpty), TEchoRule::Value,
     [](int, std::uint32_t caps) { return !HasAnalogOutput(caps); }},
    {ParamId::Password,
     {},
     DecodeText<&paramDUT::Password, PasswordTextBytes>,
     EncodeBytes<&ParamDUTWrite::NewPassword, PasswordBytes>,
     TakeBytes<&ParamDUTWrite::NewPassword, PasswordBytes>,
     TEchoRule::Value,
     nullptr},
    {ParamId::Param20, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::Param20>), nullptr},
    {ParamId::Capabilities, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::Capabilities>), nullptr},
    {ParamId::LevelRaw, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::LevelRaw>), nullptr},
    {ParamId::Bluetooth,
     {},
     PEMU_NUMBER(Bluetooth),
     TEchoRule::Value,
     [](int, std::uint32_t caps) { return HasBluetooth(caps); }},
    {ParamId::ThermoComp, {}, PEMU_NUMBER(ThermoComp), TEchoRule::Value, nullptr},
    {ParamId::InclValues, {}, PEMU_READ_ONLY(DecodeWords<&paramDUT::InclValues>), nullptr},
    {ParamId::OutputFormat, {}, PEMU_NUMBER(OutputFormat), TEchoRule::Value, nullptr},
    {ParamId::PulseCount, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::PulseCount>), nullptr},
    {ParamId::Roll, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::Roll>), nullptr},
    {ParamId::Pitch, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::Pitch>), nullptr},
    {ParamId::OutputValue, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::OutputValue>), nullptr},
    {ParamId::FreqMode, {}, PEMU_NUMBER(FreqMode), TEchoRule::Value, nullptr},
    {ParamId::OutputRange, TValueRange{OutputRangeCode4095, OutputRangeCode1023}, PEMU_NUMBER(OutputRange),
     TEchoRule::Value, [](int level, std::uint32_t) { return HasOutputRangeCode(level); }},
    {ParamId::AutoTareSettings,
     {},
     PEMU_READ_ONLY([](const std::uint8_t* value, paramDUT& p) {
       std::copy_n(value, AutoTareSettingsBytes, p.AutoTareSettings.begin());
     }),
     nullptr},
    {ParamId::AutoTareState,
     {},
     PEMU_READ_ONLY([](const std::uint8_t* value, paramDUT& p) {
       p.AutoTarePoints = value[1];
       p.PumpOn = value[2] == 1;
     }),
     nullptr},
    {ParamId::FlowValue, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::FlowValue>), nullptr},
    // The sensor echoes the output's own values for these, not the written ones.
    {ParamId::AnalogFull, AnalogOutputRangeMv, PEMU_NUMBER(AnalogFull), TEchoRule::Presence,
     [](int, std::uint32_t caps) { return HasAnalogOutput(caps); }},
    {ParamId::AnalogEmpty, AnalogOutputRangeMv, PEMU_NUMBER(AnalogEmpty), TEchoRule::Presence,
     [](int, std::uint32_t caps) { return HasAnalogOutput(caps); }},
    {ParamId::AutoIssue,
     {},
     [](const std::uint8_t* value, paramDUT& p) {
       p.AutoIssueMode = static_cast<std::uint8_t>(GetU32(value) >> 24);
       p.AutoIssueInterval = GetU32(value) & AutoIssueIntervalMask;
     },
     [](const ParamDUTWrite& r, std::uint8_t* value) {
       PutU32(value,
              (static_cast<std::uint32_t>(r.AutoIssueMode) << 24) | (r.AutoIssueInterval & AutoIssueIntervalMask));
     },
     [](const std::uint8_t* value, ParamDUTWrite& r) {
       r.AutoIssueMode = static_cast<std::uint8_t>(GetU32(value) >> 24);
       r.AutoIssueInterval = GetU32(value) & AutoIssueIntervalMask;
     },
     TEchoRule::Presence,
     [](int level, std::uint32_t) { return HasAutoIssue(level); }},
    {ParamId::DryTank,
     {},
     PEMU_NUMBER(DryTank),
     TEchoRule::Value,
     [](int level, std::uint32_t caps) { return HasDryWetTank(level, caps); }},
    {ParamId::WetTank,
     {},
     PEMU_NUMBER(WetTank),
     TEchoRule::Value,
     [](int level, std::uint32_t caps) { return HasDryWetTank(level, caps); }},
    {ParamId::BtIdent,
     {},
     DecodeText<&paramDUT::BtIdent, BtIdentBytes>,
     EncodeBytes<&ParamDUTWrite::BtIdent, BtIdentBytes>,
     TakeBytes<&ParamDUTWrite::BtIdent, BtIdentBytes>,
     TEchoRule::Value,
     [](int level, std::uint32_t caps) { return HasBtIdent(level, caps); }},
    {ParamId::DryWetValue, {}, PEMU_READ_ONLY(DecodeNumber<&paramDUT::DryWetValue>), nullptr},
    {ParamId::LevelRange,
     {},
     [](const std::uint8_t* value, paramDUT& p) {
       p.LevelFull = GetU16(value);
       p.LevelEmpty = GetU16(value + 2);
     },
     [](const ParamDUTWrite& r, std::uint8_t* value) {
       PutU16(value, r.LevelFull);
       PutU16(value + 2, r.LevelEmpty);
     },
     [](const std::uint8_t* value, ParamDUTWrite& r) {
       r.LevelFull = GetU16(value);
       r.LevelEmpty = GetU16(value + 2);
     },
     TEchoRule::Presence,
     [](int level, std::uint32_t) { return HasFreeLevelRange(level); }},
    {ParamId::Pin,
     {},
     DecodeText<&paramDUT::Pin, PinBytes>,
     EncodeBytes<&ParamDUTWrite::Pin, PinBytes>,
     TakeBytes<&ParamDUTWrite::Pin, PinBytes>,
     TEchoRule::Value,
     [](int level, std::uint32_t) { return HasMonitorLink(level); }},
    {ParamId::MonitorFlags,
     {},
     [](const std::uint8_t* value, paramDUT& p) {
       p.PinEnabled = (value[0] & PinEnabledBit) != 0;
       p.OldFormat = (value[0] & OldFormatBit) != 0;
     },
     [](const ParamDUTWrite& r, std::uint8_t* value) {
       value[0] = static_cast<std::uint8_t>((r.PinEnabled ? PinEnabledBit : 0) | (r.OldFormat ? OldFormatBit : 0));
     },
     [](const std::uint8_t* value, ParamDUTWrite& r) {
       r.PinEnabled = (value[0] & PinEnabledBit) != 0;
       r.OldFormat = (value[0] & OldFormatBit) != 0;
     },
     TEchoRule::Presence,
     [](int level, std::uint32_t) { return HasMonitorLink(level); }},
};

#undef PEMU_READ_ONLY
#undef PEMU_NUMBER

// Row index by id; -1 outside the table.
const std::array<int, ParamIdCount> RowIndex = [] {
  std::array<int, ParamIdCount> index{};
  index.fill(-1);
  for (std::size_t i = 0; i < std::size(Rows); ++i) index[Rows[i].Id] = static_cast<int>(i);
  return index;
}();

}  // namespace

std::span<const TNamedField> NamedFields() { return Fields; }

const TNamedField* FindNamedField(std::string_view name) {
  const auto found =
      std::find_if(std::begin(Fields), std::end(Fields), [name](const TNamedField& f) { return name == f.Name; });
  return found == std::end(Fields) ? nullptr : &*found;
}

const TParamRow* FindParamRow(std::uint8_t id) {
  return id < RowIndex.size() && RowIndex[id] >= 0 ? &Rows[RowIndex[id]] : nullptr;
}

std::uint32_t RawNumber(const std::uint8_t* value, std::size_t bytes) {
  if (bytes == 1) return value[0];
  if (bytes == 2) return GetU16(value);
  return GetU32(value);
}
