#pragma once
// The sensor's event log: the read (250) and clear (242) requests and replies, and the 32-byte log record decoded
// into the rows the log grid shows ("Дата", "Действие", "Описание").
// Qt-free: the simulator, the fuzzers and the command-line tool link this too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int LogCountTimeoutMs = 1000;
constexpr int LogPageTimeoutMs = 5000;
constexpr int ClearLogTimeoutMs = 5000;

constexpr std::size_t LogRecordBytes = 32;  // time, code, unused byte, event data, check byte
constexpr std::size_t LogEventDataOffset = 6;
constexpr std::size_t LogEventDataBytes = 25;             // bytes 6 to 30; byte 31 is the check byte
constexpr std::size_t LogPageMaxRecords = 6;              // a page with more is not a log page
constexpr std::uint32_t LogCountLimit = 122890;           // a count this high or higher is not a log either
constexpr std::int64_t LogEpochUnixSeconds = 1388534400;  // 2014-01-01 00:00:00, the records' time origin

constexpr bool LogCountIsUsable(std::uint32_t count) { return count != 0 && count < LogCountLimit; }

// One row of the log grid; texts are UTF-8.
struct TLogRow {
  std::string Date;  // "hh:mm:ss dd.mm.yyyy"
  std::string Action;
  std::string Description;
};

enum TLogReplyResult {
  LogReplyOk,
  LogReplyRejected,   // status byte other than 0x80
  LogReplyShort,      // the reply ends before the fields its status promises
  LogReplyNoRecords,  // a page without one whole record: "Ошибка! Считано много записей"
  LogReplyTooManyRecords,  // a page of more than LogPageMaxRecords: "Ошибка! Считано много записей"
};

enum TLogRecordResult {
  LogRecordOk,
  LogRecordBadCrc,  // skipped without a row
  LogRecordShort,   // fewer than LogRecordBytes bytes
};

// 250 request data: {0} asks for the record count, {1, first index} for a page from that index on.
std::vector<std::uint8_t> BuildReadLogCountRequest();
std::vector<std::uint8_t> BuildReadLogPageRequest(std::uint32_t firstIndex);
// 242 request data: the connected sensor's serial number.
std::vector<std::uint8_t> BuildClearLogRequest(std::uint32_t serialNumber);

// The count stands in reply bytes 1 to 4. `count` changes only on LogReplyOk.
TLogReplyResult ParseReadLogCountReply(const std::uint8_t* data, std::size_t length, std::uint32_t& count);

// Whole records after the status byte (a partial record at the end is ignored). On LogReplyOk `recordCount` is
// the number of records, by which the read advances, and `rows` holds exactly their rows (records with a wrong
// check byte give none); on any other result both are left as they were.
TLogReplyResult ParseReadLogPageReply(const std::uint8_t* data, std::size_t length, std::vector<TLogRow>& rows,
                                      std::size_t& recordCount);

TLogReplyResult ParseClearLogReply(const std::uint8_t* data, std::size_t length);

// Appends the record's rows: one for most codes, one per shown change entry for settings changes, none with a
// wrong check byte.
TLogRecordResult DecodeLogRecord(const std::uint8_t* record, std::size_t length, std::vector<TLogRow>& rows);

// Seconds since 2014-01-01 as "hh:mm:ss dd.mm.yyyy", as stored: no time-zone shift.
std::string FormatLogTime(std::uint32_t seconds);
