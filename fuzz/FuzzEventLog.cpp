// Event-log replies: count, page and clear replies, and every 32-byte window as a single record.
#include "EventLogRecord.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t count = 0;
  ParseReadLogCountReply(data, size, count);
  ParseClearLogReply(data, size);

  std::vector<TLogRow> rows;
  std::size_t records = 0;
  if (ParseReadLogPageReply(data, size, rows, records) == LogReplyOk) {
    if (records == 0 || records > LogPageMaxRecords || records > (size - 1) / LogRecordBytes) __builtin_trap();
    // A settings change gives at most one row per byte of its event data, anything else one row.
    if (rows.size() > records * LogEventDataBytes) __builtin_trap();
  }

  for (std::size_t at = 0; at < size; ++at) {
    std::vector<TLogRow> recordRows;
    const TLogRecordResult result = DecodeLogRecord(data + at, size - at, recordRows);
    if ((result == LogRecordShort) != (size - at < LogRecordBytes)) __builtin_trap();
    if (result != LogRecordOk && !recordRows.empty()) __builtin_trap();
    if (recordRows.size() > LogEventDataBytes) __builtin_trap();
    if (result == LogRecordShort) break;
  }
  return 0;
}
