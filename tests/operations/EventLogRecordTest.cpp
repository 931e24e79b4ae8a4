/*
 * Checks the event-log codec without a sensor: request builders, the time-stamp text, decoding of
 * one 32-byte record into table rows, and parsing of count, page and clear replies. Record
 * assembles a record with a valid Crc8 check byte, so each test sets only the time, code and event
 * data. PageReply puts the done status in front of records to form a page reply. Codes 244 and 252
 * carry a walk of id/value entries that ends at 0xFF, at an unknown id or where the data ends.
 * Failure cases preload rows and counts to show that a failed parse leaves them as they were.
 */
#include "EventLogRecord.h"

#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 32-byte record with a correct check byte; `data` fills the event data from byte 6, the rest stays zero.
Bytes Record(std::uint32_t seconds, std::uint8_t code, const Bytes& data, std::uint8_t unused = 0) {
  // Bytes 0–3 hold the seconds little-endian, byte 4 the code, byte 5 the unused byte, byte 6
  // onward the event data, and byte 31 a Crc8 of the 31 bytes before it. Data beyond
  // LogEventDataBytes is dropped.
  Bytes record(LogRecordBytes, 0);
  for (int i = 0; i < 4; ++i) record[i] = static_cast<std::uint8_t>(seconds >> (8 * i));
  record[4] = code;
  record[5] = unused;
  for (std::size_t i = 0; i < data.size() && i < LogEventDataBytes; ++i) record[6 + i] = data[i];
  record[31] = Crc8(record.data(), 31);
  return record;
}

std::vector<TLogRow> Decode(const Bytes& record) {
  std::vector<TLogRow> rows;
  // The helper also asserts a clean decode, so tests that build bad records call DecodeLogRecord
  // themselves.
  EXPECT_EQ(DecodeLogRecord(record.data(), record.size(), rows), LogRecordOk);
  return rows;
}

std::vector<std::string> Descriptions(const std::vector<TLogRow>& rows) {
  std::vector<std::string> texts;
  for (const TLogRow& row : rows) texts.push_back(row.Description);
  return texts;
}

Bytes PageReply(const std::vector<Bytes>& records) {
  Bytes reply = {StatusDone};
  for (const Bytes& record : records) reply.insert(reply.end(), record.begin(), record.end());
  return reply;
}

TEST(LogRequests, CountPageAndClearRequestData) {
  EXPECT_EQ(BuildReadLogCountRequest(), Bytes{0});
  EXPECT_EQ(BuildReadLogPageRequest(0), (Bytes{1, 0, 0, 0, 0}));
  EXPECT_EQ(BuildReadLogPageRequest(0x01020306), (Bytes{1, 6, 3, 2, 1}));
  // Page index and clear argument go out little-endian: 0x01020306 as 6, 3, 2, 1, and 1234567
  // (0x12D687) as 0x87, 0xD6, 0x12, 0.
  EXPECT_EQ(BuildClearLogRequest(1234567), (Bytes{0x87, 0xD6, 0x12, 0x00}));
}

TEST(LogTime, ShownAsStoredWithoutTimeZone) {
  struct Case {
    std::uint32_t seconds;
    const char* shown;
  };
  // Seconds count from 00:00:00 01.01.2014 with no zone shift. 68256000 s is 790 days, which lands
  // on 1 March only because 29 February 2016 is counted. 0xFFFFFFFF shows the far end of the
  // range.
  const Case cases[] = {
      {0, "00:00:00 01.01.2014"},        {163260451, "14:07:31 05.03.2019"},  {68255999, "23:59:59 29.02.2016"},
      {68256000, "00:00:00 01.03.2016"}, {0xFFFFFFFF, "06:28:15 07.02.2150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FormatLogTime(c.seconds), c.shown);
  }
}

TEST(LogRecord, EventCodesGiveOneRowEach) {
  const Bytes release = {'P', 'E', 'M', 'U', '-', '1', '.', '5', '5', 0, 'x'};
  const Bytes sixteen = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F', 'G'};
  const Bytes cyrillic = {0xC1, 0xE5, 0xF2, 0xE0};  // "Бета" in Windows-1251
  struct Case {
    const char* name;
    std::uint8_t code;
    Bytes data;
    const char* action;
    const char* description;
  };
  // The version text ends at its zero byte, so the 'x' after it is ignored. It is also cut to 16
  // characters, dropping the seventeenth, 'G'.
  const Case cases[] = {
      {"release", 2, release, "Обновление FW", "Релиз PEMU-1.55"},
      {"beta", 3, release, "Обновление FW", "Бета PEMU-1.55"},
      {"alpha", 22, release, "Обновление FW", "Альфа PEMU-1.55"},
      {"version of 16 characters", 2, sixteen, "Обновление FW", "Релиз 0123456789ABCDEF"},
      {"version in the sensor code page", 3, cyrillic, "Обновление FW", "Бета Бета"},
      {"log erased 242", 242, {}, "Стирание", "Стирание лога"},
      {"log erased 249", 249, {}, "Стирание", "Стирание лога"},
      {"tare changed 243", 243, {}, "Изменение настроек", "Изменение тарировочной таблицы"},
      {"tare changed 247", 247, {}, "Изменение настроек", "Изменение тарировочной таблицы"},
      {"unknown code 5", 5, {1, 2, 3}, "Неизвестная команда", ""},
      {"unknown code 0", 0, {}, "Неизвестная команда", ""},
  };
  // Every code, known or not, gives exactly one row; unknown codes give an empty description.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TLogRow> rows = Decode(Record(163260451, c.code, c.data));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Date, "14:07:31 05.03.2019");
    EXPECT_EQ(rows[0].Action, c.action);
    EXPECT_EQ(rows[0].Description, c.description);
  }
}

TEST(LogRecord, AddressThenOutputFormatGiveTwoRowsWithTheSameTime) {
  for (const std::uint8_t code : {244, 252}) {
    SCOPED_TRACE(static_cast<int>(code));
    // Entries {0, 5} and {26, 1} give the two rows; 0xFF ends the walk, so {0, 9} after it adds
    // nothing.
    const std::vector<TLogRow> rows = Decode(Record(0, code, {0, 5, 26, 1, 0xFF, 0, 9}));
    ASSERT_EQ(rows.size(), 2u);
    for (const TLogRow& row : rows) {
      EXPECT_EQ(row.Date, "00:00:00 01.01.2014");
      EXPECT_EQ(row.Action, "Изменение настроек");
    }
    EXPECT_EQ(rows[0].Description, "Изменение адреса на 5");
    EXPECT_EQ(rows[1].Description, "Изменение выходного формата на литры");
  }
}

TEST(LogRecord, EachChangeEntryGivesItsText) {
  struct Case {
    Bytes entry;
    const char* description;  // empty: the entry gives no row
  };
  // Multi-byte values are little-endian. 0x80 0x25 is 9600 and 0xC8 0x0F is 4040. Id 41's bytes 1,
  // 2, 3 read as 0x030201 = 197121. Id 43's 0x80000000 is shown signed as -2147483648. The
  // Bluetooth name stops at a zero byte.
  const Case cases[] = {
      {{0, 5}, "Изменение адреса на 5"},
      {{0, 255}, "Изменение адреса на 255"},
      {{1, 0}, "Изменение протокола на LLS"},
      {{1, 1}, "Изменение протокола на ModBUS"},
      {{1, 2}, ""},
      {{2, 0x80, 0x25, 0, 0}, "Изменение скорости на 9600"},
      {{3, 0xFF, 0xFF, 0xFF, 0xFF}, "Изменение калибровки полный бак на -1"},
      {{4, 0x10, 0x27, 0, 0}, "Изменение калибровки пустой бак на 10000"},
      {{5, 0xFF, 0xFF}, "Изменение время усреднения на 65535"},
      {{6, 3, 0, 0, 0}, "Изменение флагов на 3"},
      {{14, 0}, "Изменение типа усреднения на скользящее среднее"},
      {{14, 1}, "Изменение типа усреднения на экспоненциальное"},
      {{14, 7}, ""},
      {{16, 0xE8, 0x03}, "Изменение выходной частоты полного бака на 1000"},
      {{17, 0x1E, 0x00}, "Изменение выходной частоты пустого бака на 30"},
      {{18}, "Изменение пароля"},
      {{23, 0}, "Отключение bluetooth"},
      {{23, 1}, "Включение bluetooth"},
      {{23, 2}, ""},
      {{24, 0}, "Отключение термокомпенсации"},
      {{24, 1}, "Включение термокомпенсации"},
      {{24, 9}, ""},
      {{26, 0}, "Изменение выходного формата на попугаи"},
      {{26, 2}, "Изменение выходного формата на проценты"},
      {{26, 3}, "Изменение выходного формата на неизвестный"},
      {{33, 1, 2, 3, 4, 5, 6}, "Изменение калибровки иклинометра"},
      {{34, 0}, "Изменение режима частотного выхода на частоту"},
      {{34, 1}, "Изменение режима частотного выхода на ШИМ"},
      {{34, 2}, "Изменение режима частотного выхода на периодический счётчик"},
      {{34, 3}, "Изменение режима частотного выхода на автотарировка"},
      {{34, 4}, ""},
      {{35, 0}, "Изменение формата выдачи на 0-4095"},
      {{35, 1}, "Изменение формата выдачи на 0-1023"},
      {{35, 2}, ""},
      {{41, 0, 10, 0, 0}, "Режим автовыдачи выключен"},
      {{41, 1, 10, 0, 0}, "Режим автовыдачи включен в режиме HEX с интервалом 10"},
      {{41, 2, 10, 0, 0}, "Режим автовыдачи включен в режиме ASCII с интервалом10"},
      {{41, 1, 0x01, 0x02, 0x03}, "Режим автовыдачи включен в режиме HEX с интервалом 197121"},
      {{41, 3, 10, 0, 0}, ""},
      {{42, 0x64, 0, 0, 0}, "Изменение калибровки сухой бак на 100"},
      {{43, 0x00, 0x00, 0x00, 0x80}, "Изменение калибровки мокрый бак на -2147483648"},
      {{44, 'P', 'E', 'M', 0, 'x', 'y', 'z'}, "Изменение BT идентификатора на PEM"},
      {{44, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}, "Изменение BT идентификатора на ABCDEFG"},
      {{46, 100, 0, 0xC8, 0x0F}, "Изменение диапазона на 100 - 4040"},
      {{47}, "Изменение PIN bluetooth"},
      {{48, 3}, "Изменение настроек PEMU Monitor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    SCOPED_TRACE(static_cast<int>(c.entry[0]));
    Bytes data = c.entry;
    // The 0xFF after the entry ends the walk, so each case yields at most one row.
    data.push_back(0xFF);
    const std::vector<std::string> texts = Descriptions(Decode(Record(1, 244, data)));
    // An empty expected text marks a value with no wording, which gives no row.
    if (*c.description == '\0') {
      EXPECT_TRUE(texts.empty());
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{c.description});
    }
  }
}

TEST(LogRecord, ChangeEntryWalkStopsWhereTheDataEnds) {
  struct Case {
    const char* name;
    Bytes data;
    std::vector<std::string> descriptions;
  };
  // Id 14 with value 7 has no text but is still skipped by its length, so {0, 9} is read next.
  // Likewise id 41 with mode 7 still skips its three interval bytes (18, 18, 18) before reaching
  // 47.
  const Case cases[] = {
      {"value without text skipped by its length", {14, 7, 0, 9, 0xFF}, {"Изменение адреса на 9"}},
      {"unknown id ends the walk", {0, 1, 19, 0, 2, 0xFF}, {"Изменение адреса на 1"}},
      {"id above the table ends the walk", {18, 60, 18}, {"Изменение пароля"}},
      {"no entry", {0xFF, 0, 1}, {}},
      {"mode byte with no text still skips the interval", {41, 7, 18, 18, 18, 47, 0xFF}, {"Изменение PIN bluetooth"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Descriptions(Decode(Record(1, 252, c.data))), c.descriptions);
  }
}

TEST(LogRecord, EntriesNeverReachTheCheckByte) {
  // Twelve 2-byte entries fill bytes 6 to 29; one byte (30) of event data is left.
  Bytes twelve;
  // Twelve {0, i} address entries give twelve rows and fill bytes 6 to 29.
  for (std::uint8_t i = 0; i < 12; ++i) twelve.insert(twelve.end(), {0, i});

  Bytes withPassword = twelve;
  withPassword.push_back(18);
  // Id 18 takes no value, so it fits in byte 30 and adds a thirteenth row.
  EXPECT_EQ(Decode(Record(1, 244, withPassword)).size(), 13u);

  // A 2-byte entry in the last data byte would take the check byte as its value.
  Bytes withAddress = twelve;
  withAddress.push_back(0);
  EXPECT_EQ(Decode(Record(1, 244, withAddress)).size(), 12u);

  // Event data full to byte 30 with a check byte that reads as a known id: it is not an entry.
  Bytes full = twelve;
  full.push_back(47);
  // Tries unused-byte values until the check byte comes out as 18, a one-byte id. The walk must
  // still stop after byte 30, ending on id 47's row rather than reading 18 as another entry.
  for (int unused = 0; unused < 256; ++unused) {
    const Bytes record = Record(1, 244, full, static_cast<std::uint8_t>(unused));
    if (record[31] != 18) continue;
    const std::vector<TLogRow> rows = Decode(record);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows.back().Description, "Изменение PIN bluetooth");
    return;
  }
  FAIL() << "no unused byte gives check byte 18";
}

TEST(LogRecord, WrongCheckByteOrShortRecordGivesNoRow) {
  Bytes record = Record(1, 242, {});
  // One flipped bit must fail the Crc8 check; the second call passes only 31 bytes of a good
  // record.
  record[31] ^= 0x01;
  std::vector<TLogRow> rows = {{"d", "a", "kept"}};
  EXPECT_EQ(DecodeLogRecord(record.data(), record.size(), rows), LogRecordBadCrc);
  const Bytes good = Record(1, 242, {});
  EXPECT_EQ(DecodeLogRecord(good.data(), good.size() - 1, rows), LogRecordShort);
  // Neither failure adds to or clears the preloaded row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Description, "kept");
}

TEST(LogReplies, CountReplyAndItsLimits) {
  struct Case {
    const char* name;
    Bytes reply;
    TLogReplyResult result;
    std::uint32_t count;
  };
  // The count is four little-endian bytes after status 0x80, and an extra fifth byte is ignored.
  // On any failure count keeps its preset 777.
  const Case cases[] = {
      {"ten records", {0x80, 10, 0, 0, 0}, LogReplyOk, 10},
      {"little-endian", {0x80, 1, 2, 3, 0, 0xAA}, LogReplyOk, 0x030201},
      {"rejected", {0x01, 10, 0, 0, 0}, LogReplyRejected, 777},
      {"count cut short", {0x80, 10, 0, 0}, LogReplyShort, 777},
      {"empty", {}, LogReplyShort, 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t count = 777;
    EXPECT_EQ(ParseReadLogCountReply(c.reply.data(), c.reply.size(), count), c.result);
    EXPECT_EQ(count, c.count);
  }
  // Usable counts run from 1 to 122889; zero and anything larger are refused.
  const std::pair<std::uint32_t, bool> limits[] = {{0, false}, {1, true}, {122889, true}, {122890, false}};
  for (const auto& [count, usable] : limits) EXPECT_EQ(LogCountIsUsable(count), usable) << count;
}

TEST(LogReplies, PageReplyDecodesOneToSixWholeRecords) {
  const Bytes address = Record(10, 244, {0, 7, 18, 0xFF});
  Bytes badCheck = Record(20, 242, {});
  badCheck[31] ^= 0xFF;
  const Bytes erased = Record(30, 249, {});

  // The bad-check record gives no rows but still counts as read. The address record gives two rows
  // ({0, 7} and id 18), and the 31 trailing bytes do not make a record, so records is 3 and rows
  // is 3.
  Bytes reply = PageReply({address, badCheck, erased});
  reply.insert(reply.end(), 31, 0x55);  // a partial record at the end is not a record
  std::vector<TLogRow> rows;
  std::size_t records = 0;
  ASSERT_EQ(ParseReadLogPageReply(reply.data(), reply.size(), rows, records), LogReplyOk);
  EXPECT_EQ(records, 3u);  // the read advances past the skipped record too
  EXPECT_EQ(Descriptions(rows),
            (std::vector<std::string>{"Изменение адреса на 7", "Изменение пароля", "Стирание лога"}));
  EXPECT_EQ(rows[2].Date, "00:00:30 01.01.2014");

  const Bytes six = PageReply(std::vector<Bytes>(6, erased));
  // rows still holds three rows from the call above and ends with six, so a successful parse
  // replaces the rows rather than appending.
  ASSERT_EQ(ParseReadLogPageReply(six.data(), six.size(), rows, records), LogReplyOk);
  EXPECT_EQ(records, 6u);
  EXPECT_EQ(rows.size(), 6u);
}

TEST(LogReplies, PageReplyErrorsLeaveRowsAndCountAlone) {
  const Bytes erased = Record(30, 249, {});
  Bytes rejected = PageReply({erased});
  rejected[0] = 0x00;
  Bytes almostOne = {0x80};
  almostOne.insert(almostOne.end(), erased.begin(), erased.end() - 1);
  struct Case {
    const char* name;
    Bytes reply;
    TLogReplyResult result;
  };
  // Seven records exceed the six a page may carry; a status byte without one whole 32-byte record
  // counts as no records.
  const Case cases[] = {
      {"seven records", PageReply(std::vector<Bytes>(7, erased)), LogReplyTooManyRecords},
      {"status only", {0x80}, LogReplyNoRecords},
      {"31 bytes of a record", almostOne, LogReplyNoRecords},
      {"rejected", rejected, LogReplyRejected},
      {"empty", {}, LogReplyShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TLogRow> rows = {{"d", "a", "kept"}};
    std::size_t records = 99;
    EXPECT_EQ(ParseReadLogPageReply(c.reply.data(), c.reply.size(), rows, records), c.result);
    EXPECT_EQ(records, 99u);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Description, "kept");
  }
}

TEST(LogReplies, ClearReplyNeedsStatus0x80) {
  const Bytes done = {0x80};
  const Bytes refused = {0x00, 0x80};
  EXPECT_EQ(ParseClearLogReply(done.data(), done.size()), LogReplyOk);
  // Only the first byte is the status, so a 0x80 after a refusing byte does not count.
  EXPECT_EQ(ParseClearLogReply(refused.data(), refused.size()), LogReplyRejected);
  EXPECT_EQ(ParseClearLogReply(nullptr, 0), LogReplyShort);
}

}  // namespace
