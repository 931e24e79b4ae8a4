/*
 * Builds one static table of named parameter values. Each row pairs a pemuctl name and a
 * translatable display name with the parameter id, a reader and a writer descriptor. The reader
 * turns a decoded paramDUT member into a TFieldValue. The writer either stores a number in a
 * ParamDUTWrite member or exposes its byte array for text. Local macros generate readers and
 * writers from a bare field name, so each write's cast type and whole-type range follow the
 * member's declared type. Rows with an empty writer are read-only, the password row alone has no
 * reader, and lookup scans the rows by name.
 */
#include "ParamTable.h"

#include "SensorParamIds.h"
#include "TranslatableText.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Gives the full span of an unsigned member type. For example, uint8_t gives 0 to 255 and uint32_t
// gives 0 to 4294967295, so the check passes any value the member can hold.
template <typename T>
constexpr TValueRange WholeField() {
  return {0, static_cast<std::int64_t>(std::numeric_limits<T>::max())};
}
// Used for members that are on/off flags stored in a byte: writes are held to 0 or 1 even though
// the byte could take up to 255.
constexpr TValueRange FlagRange{0, 1};
// Parameter 41 leaves only its low 24 bits to the interval, with the mode in the top 8. Writes are
// therefore held to 0 to 16777215, although AutoIssueInterval is a 32-bit member.
constexpr TValueRange AutoIssueIntervalField{0, 0xFFFFFF};  // the low 24 bits of parameter 41

// Widens any numeric paramDUT member to int64_t, so every numeric row yields the same variant
// alternative. The lambda captures nothing, which lets it convert to the plain Read function
// pointer.
#define PEMU_READ_NUMBER(field) [](const paramDUT& p) { return TFieldValue(static_cast<std::int64_t>(p.field)); }
// Passes the member straight to TFieldValue, so the variant's converting constructor picks the
// alternative from the member's type.
#define PEMU_READ_TEXT(field) [](const paramDUT& p) { return TFieldValue(p.field); }
// SetNumber only casts to the member's type and keeps the low bits, so 300 written into a uint8_t
// member would store 44. Range is what lets a caller refuse such a value before the setter runs.
// The designated initializers must follow TFieldWrite's member order, or the code does not
// compile.
#define PEMU_WRITE_NUMBER(field, range)                                                                              \
  TFieldWrite {                                                                                                      \
    .Kind = TFieldWriteKind::Number, .Range = range,                                                                 \
    .SetNumber = [](ParamDUTWrite& r, std::uint64_t v) { r.field = static_cast<decltype(ParamDUTWrite::field)>(v); } \
  }
// The range is taken from the member's own type through decltype. Changing a ParamDUTWrite
// member's width therefore changes what the row accepts, with no edit here.
#define PEMU_WRITE_WHOLE(field) PEMU_WRITE_NUMBER(field, WholeField<decltype(ParamDUTWrite::field)>())
// TextField spans the member's whole array, while Bytes is how many Windows-1251 bytes the text
// may take. When exact is true, a text shorter than Bytes is refused as well.
#define PEMU_WRITE_TEXT(field, bytes, exact)                                       \
  TFieldWrite {                                                                    \
    .Kind = TFieldWriteKind::Text, .Bytes = bytes, .Exact = exact,                 \
    .TextField = [](ParamDUTWrite& r) { return std::span<std::uint8_t>(r.field); } \
  }

// Rows keep parameter id order, and a record's values keep their order within it, as NamedFields
// promises. Rows sharing one Id, such as AutoTareState, AutoIssue, LevelRange and MonitorFlags,
// are separate values of a single parameter. An empty {} writer leaves Kind at None, which makes
// the row read-only.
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
       // Copies each inclinometer reading into a list of int64_t. This is the only row that yields
       // the list alternative.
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

}  // namespace

// The span views the static array, so it stays valid for the whole run and keeps the rows' order.
std::span<const TNamedField> NamedFields() { return Fields; }

// Compares the whole name exactly and case-sensitively, through string_view's comparison with the
// row's C string. Rows are scanned in table order, so a repeated name would return its first row,
// but each Name here is distinct.
const TNamedField* FindNamedField(std::string_view name) {
  const auto found =
      std::find_if(std::begin(Fields), std::end(Fields), [name](const TNamedField& f) { return name == f.Name; });
  // A name no row has, including an empty one, returns nullptr rather than an end iterator.
  return found == std::end(Fields) ? nullptr : &*found;
}
