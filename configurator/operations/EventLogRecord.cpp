/*
 * Builds the request data of the log commands, checks their replies and turns each 32-byte log
 * record into grid rows. A page reply is cut into whole records. Each record is checked against
 * its last byte with Crc8, its time becomes the date text, and its code picks the row. Firmware
 * updates, erasures and tare-table changes get fixed texts. Settings changes get a walk over
 * variable-length entries, where ChangeEntryLength gives each entry's size and ChangeEntryText its
 * description.
 */
#include "EventLogRecord.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "FrameCodec.h"
#include "SensorParamIds.h"
#include "TranslatableText.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace {

constexpr std::size_t FirmwareTextBytesInLog = 16;
constexpr std::size_t BtIdentBytesInLog = 7;

// Text in the sensor's code page, ending at the first zero byte or at the end of its field.
std::string FieldText(const std::uint8_t* at, std::size_t bytes) {
  // Without a zero byte the whole field is taken, so the text never reads past `bytes`.
  std::size_t length = 0;
  while (length < bytes && at[length] != 0) ++length;
  return FromCp1251(std::string_view(reinterpret_cast<const char*>(at), length));
}

std::string Decimal(long long value) { return std::to_string(value); }

// Entry length in the log, id byte included; 0 for an id the log does not know, which ends the walk.
// Ids 18, 33 and 47 are shorter than their parameter records: the log keeps no password, PIN or angles.
std::size_t ChangeEntryLength(std::uint8_t id) {
  // Each length counts the id byte: a FullTank entry is the id plus four value bytes.
  switch (id) {
    case ParamId::Password:
    case ParamId::Pin: return 1;
    case ParamId::Address:
    case ParamId::Protocol:
    case ParamId::AverageType:
    case ParamId::Bluetooth:
    case ParamId::ThermoComp:
    case ParamId::OutputFormat:
    case ParamId::FreqMode:
    case ParamId::OutputRange:
    case ParamId::MonitorFlags: return 2;
    case ParamId::AverageTime:
    case ParamId::FreqFull:
    case ParamId::FreqEmpty: return 3;
    case ParamId::BaudRate:
    case ParamId::FullTank:
    case ParamId::EmptyTank:
    case ParamId::Flags:
    case ParamId::AutoIssue:
    case ParamId::DryTank:
    case ParamId::WetTank:
    case ParamId::LevelRange: return 5;
    case ParamId::InclinometerZero: return 7;
    case ParamId::BtIdent: return 8;
    default: return 0;
  }
}

// The row's description for one entry; `value` points past the id byte and holds the entry's whole value.
// Empty for a value the log has no text for: such an entry gives no row.
std::string ChangeEntryText(std::uint8_t id, const std::uint8_t* value) {
  const auto pick = [&](std::initializer_list<const char*> texts) -> std::string {
    // An index past the list gives an empty text, so an unknown value yields no row; Protocol 2,
    // for example, finds no third entry.
    return value[0] < texts.size() ? texts.begin()[value[0]] : "";
  };
  // Four value bytes read by GetU32 and shown as signed, so a stored 0xFFFFFFFF prints as -1.
  const auto signed32 = [&] { return Decimal(static_cast<std::int32_t>(GetU32(value))); };
  switch (id) {
    case ParamId::Address: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение адреса на ") + Decimal(value[0]);
    case ParamId::Protocol:
      return pick({PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение протокола на LLS"),
                   PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение протокола на ModBUS")});
    case ParamId::BaudRate: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение скорости на ") + signed32();
    case ParamId::FullTank:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение калибровки полный бак на ") + signed32();
    case ParamId::EmptyTank:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение калибровки пустой бак на ") + signed32();
    case ParamId::AverageTime:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение время усреднения на ") + Decimal(GetU16(value));
    case ParamId::Flags: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение флагов на ") + signed32();
    case ParamId::AverageType:
      return pick({PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение типа усреднения на скользящее среднее"),
                   PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение типа усреднения на экспоненциальное")});
    case ParamId::FreqFull:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение выходной частоты полного бака на ") +
             Decimal(GetU16(value));
    case ParamId::FreqEmpty:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение выходной частоты пустого бака на ") +
             Decimal(GetU16(value));
    case ParamId::Password: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение пароля");
    case ParamId::Bluetooth:
      return pick({PEMU_TRANSLATE_NOOP("EventLogRecord", "Отключение bluetooth"),
                   PEMU_TRANSLATE_NOOP("EventLogRecord", "Включение bluetooth")});
    case ParamId::ThermoComp:
      return pick({PEMU_TRANSLATE_NOOP("EventLogRecord", "Отключение термокомпенсации"),
                   PEMU_TRANSLATE_NOOP("EventLogRecord", "Включение термокомпенсации")});
    case ParamId::OutputFormat: {
      // Values 3 and up still give a row, naming the format unknown, where the other pick cases
      // drop the row.
      const std::string format = value[0] < 3 ? pick({PEMU_TRANSLATE_NOOP("EventLogRecord", "попугаи"),
                                                      PEMU_TRANSLATE_NOOP("EventLogRecord", "литры"),
                                                      PEMU_TRANSLATE_NOOP("EventLogRecord", "проценты")})
                                              : PEMU_TRANSLATE_NOOP("EventLogRecord", "неизвестный");
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение выходного формата на ") + format;
    }
    case ParamId::InclinometerZero: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение калибровки иклинометра");
    case ParamId::FreqMode:
      return pick(
          {PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение режима частотного выхода на частоту"),
           PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение режима частотного выхода на ШИМ"),
           PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение режима частотного выхода на периодический счётчик"),
           PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение режима частотного выхода на автотарировка")});
    case ParamId::OutputRange:
      return pick({PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение формата выдачи на 0-4095"),
                   PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение формата выдачи на 0-1023")});
    case ParamId::AutoIssue: {
      // A 24-bit interval from value bytes 1 to 3, lowest byte first; byte 0 holds the mode.
      const std::uint32_t interval = value[1] | (value[2] << 8) | (value[3] << 16);
      switch (value[0]) {
        case 0: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Режим автовыдачи выключен");
        case 1:
          return PEMU_TRANSLATE_NOOP("EventLogRecord", "Режим автовыдачи включен в режиме HEX с интервалом ") +
                 Decimal(interval);
        case 2:
          return PEMU_TRANSLATE_NOOP("EventLogRecord", "Режим автовыдачи включен в режиме ASCII с интервалом") +
                 Decimal(interval);
        // Modes other than 0 to 2 give no row.
        default: return "";
      }
    }
    case ParamId::DryTank:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение калибровки сухой бак на ") + signed32();
    case ParamId::WetTank:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение калибровки мокрый бак на ") + signed32();
    case ParamId::BtIdent:
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение BT идентификатора на ") +
             FieldText(value, BtIdentBytesInLog);
    case ParamId::LevelRange:
      // The first and the second 16-bit value are printed joined by a dash.
      return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение диапазона на ") + Decimal(GetU16(value)) + " - " +
             Decimal(GetU16(value + 2));
    case ParamId::Pin: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение PIN bluetooth");
    case ParamId::MonitorFlags: return PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение настроек PEMU Monitor");
    default: return "";
  }
}

// The entries of a settings change. The walk stays inside the event data: an entry that would reach the check
// byte or beyond ends it, as an unknown id or 0xFF does.
void WalkChangeEntries(const std::uint8_t* record, const std::string& date, std::vector<TLogRow>& rows) {
  // `consumed` counts bytes from the start of the event data at record byte 6. Keeping it below 25
  // means the check byte at 31 is never read as an entry.
  std::size_t consumed = 0;
  while (consumed < LogEventDataBytes) {
    const std::uint8_t* entry = record + LogEventDataOffset + consumed;
    const std::size_t length = ChangeEntryLength(entry[0]);
    // Suppose 22 bytes are already consumed: a FullTank entry of 5 bytes would end at 27, past 25,
    // so the walk stops there.
    if (entry[0] == 0xFF || length == 0 || consumed + length > LogEventDataBytes) break;
    std::string description = ChangeEntryText(entry[0], entry + 1);
    // The position advances even when the description is empty, so an entry without text is passed
    // over rather than ending the walk.
    consumed += length;
    if (!description.empty())
      rows.push_back({date, PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение настроек"), std::move(description)});
  }
}

}  // namespace

std::vector<std::uint8_t> BuildReadLogCountRequest() { return {0}; }

std::vector<std::uint8_t> BuildReadLogPageRequest(std::uint32_t firstIndex) {
  std::vector<std::uint8_t> data = {1};
  AppendU32(data, firstIndex);
  return data;
}

std::vector<std::uint8_t> BuildClearLogRequest(std::uint32_t serialNumber) {
  std::vector<std::uint8_t> data;
  AppendU32(data, serialNumber);
  return data;
}

TLogReplyResult ParseReadLogCountReply(const std::uint8_t* data, std::size_t length, std::uint32_t& count) {
  if (length < 1) return LogReplyShort;
  // The status is checked before the length of the count, so a short rejection still reports
  // LogReplyRejected.
  if (data[0] != StatusDone) return LogReplyRejected;
  if (length < 5) return LogReplyShort;
  count = GetU32(data + 1);
  return LogReplyOk;
}

TLogReplyResult ParseReadLogPageReply(const std::uint8_t* data, std::size_t length, std::vector<TLogRow>& rows,
                                      std::size_t& recordCount) {
  if (length < 1) return LogReplyShort;
  if (data[0] != StatusDone) return LogReplyRejected;
  // A 97-byte reply holds (97 - 1) / 32 = 3 records. A 40-byte reply holds 1, and its last 7 bytes
  // are ignored.
  const std::size_t records = (length - 1) / LogRecordBytes;
  if (records == 0) return LogReplyNoRecords;
  if (records > LogPageMaxRecords) return LogReplyTooManyRecords;
  // Records decode into a fresh vector that then replaces `rows`, so earlier content is dropped,
  // not appended to.
  std::vector<TLogRow> decoded;
  // DecodeLogRecord's result is not looked at. A bad check byte simply adds no row, while the
  // record still counts in `recordCount`.
  for (std::size_t i = 0; i < records; ++i) DecodeLogRecord(data + 1 + i * LogRecordBytes, LogRecordBytes, decoded);
  rows = std::move(decoded);
  recordCount = records;
  return LogReplyOk;
}

TLogReplyResult ParseClearLogReply(const std::uint8_t* data, std::size_t length) {
  // Any status other than StatusDone is a rejection; bytes after the status are not read.
  if (length < 1) return LogReplyShort;
  return data[0] == StatusDone ? LogReplyOk : LogReplyRejected;
}

TLogRecordResult DecodeLogRecord(const std::uint8_t* record, std::size_t length, std::vector<TLogRow>& rows) {
  if (length < LogRecordBytes) return LogRecordShort;
  // The check byte is the last of the 32 and covers the 31 before it.
  if (Crc8(record, LogRecordBytes - 1) != record[LogRecordBytes - 1]) return LogRecordBadCrc;
  const std::string date = FormatLogTime(GetU32(record));
  // Byte 4 selects the row. A code not listed below still gives a row, marked unknown, with an
  // empty description.
  const std::uint8_t code = record[4];
  switch (code) {
    case 2:
      rows.push_back(
          {date, PEMU_TRANSLATE_NOOP("EventLogRecord", "Обновление FW"),
           PEMU_TRANSLATE_NOOP("EventLogRecord", "Релиз ") + FieldText(record + 6, FirmwareTextBytesInLog)});
      break;
    case 3:
      rows.push_back(
          {date, PEMU_TRANSLATE_NOOP("EventLogRecord", "Обновление FW"),
           PEMU_TRANSLATE_NOOP("EventLogRecord", "Бета ") + FieldText(record + 6, FirmwareTextBytesInLog)});
      break;
    case 22:
      rows.push_back(
          {date, PEMU_TRANSLATE_NOOP("EventLogRecord", "Обновление FW"),
           PEMU_TRANSLATE_NOOP("EventLogRecord", "Альфа ") + FieldText(record + 6, FirmwareTextBytesInLog)});
      break;
    case 242:
    case 249:
      rows.push_back({date, PEMU_TRANSLATE_NOOP("EventLogRecord", "Стирание"),
                      PEMU_TRANSLATE_NOOP("EventLogRecord", "Стирание лога")});
      break;
    case 243:
    case 247:
      rows.push_back({date, PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение настроек"),
                      PEMU_TRANSLATE_NOOP("EventLogRecord", "Изменение тарировочной таблицы")});
      break;
    case 244:
    // One record can give several rows here, or none when no entry has a text.
    case 252: WalkChangeEntries(record, date, rows); break;
    default: rows.push_back({date, PEMU_TRANSLATE_NOOP("EventLogRecord", "Неизвестная команда"), ""}); break;
  }
  return LogRecordOk;
}

std::string FormatLogTime(std::uint32_t seconds) {
  // The stored seconds count from LogEpochUnixSeconds, so the sum is Unix time. It is never
  // negative, so the divisions below round down.
  const std::int64_t unixTime = LogEpochUnixSeconds + seconds;
  const std::int64_t days = unixTime / 86400;
  const std::int64_t secondOfDay = unixTime % 86400;
  // Civil date from days since 1970-01-01 (proleptic Gregorian), so no C library time zone gets involved.
  const std::int64_t shifted = days + 719468;
  const std::int64_t era = shifted / 146097;
  const std::int64_t dayOfEra = shifted - era * 146097;
  // Trace for seconds 0: days 16071, shifted 735539, era 5, dayOfEra 5054, yearOfEra 13, dayOfYear
  // 306, monthFromMarch 10. That gives day 1, month 1, year 2014, so the text is "00:00:00
  // 01.01.2014".
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  // Months count from March: 0 to 9 are March to December, and 10 and 11 are January and February
  // of the next year, hence the +1 on the year below.
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

  // The text, with hours up to 23 and a four-digit year, is 19 characters, well inside the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d", static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60), day, month, year);
  return text;
}
