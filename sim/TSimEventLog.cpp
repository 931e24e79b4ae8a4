/*
 * Builds and answers a simulated sensor's event journal. Every record is 32 bytes made by
 * MakeRecord. RecordChanges compares a snapshot taken before a request with the state after it,
 * and appends a settings, firmware or tare record for each kind of difference. AnswerRead pages
 * through Records and AnswerClear empties them. Settings are compared by their encoded parameter
 * records, so any change in the encoded bytes counts, and the journal entry is then derived from
 * the new record.
 */
#include "TSimEventLog.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "FrameCodec.h"
#include "SensorParamIds.h"
#include "SimFrameCodec.h"
#include "SimParamRecords.h"

#include <algorithm>

namespace {

// Event data fills bytes 6 to 30. Together with the 4 time bytes, the code, the spare byte and the
// check byte at 31, that makes the 32.
constexpr std::size_t EventDataOffset = 6;
constexpr std::size_t EventDataBytes = 25;
constexpr std::uint8_t EntryEnd = 0xFF;

constexpr std::uint8_t CodeFirmwareRelease = 2;
constexpr std::uint8_t CodeErase = 242;
constexpr std::uint8_t CodeTareChange = 243;
constexpr std::uint8_t CodeSettingsChange = 244;

// Settings the journal records, with ids as in the parameter records; 18 and 47 are logged without their value
// (the journal keeps no password or PIN), 33 stands for the inclinometer values (25).
constexpr std::uint8_t LoggedIds[] = {
    ParamId::Address,     ParamId::Protocol,    ParamId::BaudRate,     ParamId::FullTank,         ParamId::EmptyTank,
    ParamId::AverageTime, ParamId::AverageType, ParamId::FreqFull,     ParamId::FreqEmpty,        ParamId::Password,
    ParamId::Bluetooth,   ParamId::ThermoComp,  ParamId::OutputFormat, ParamId::InclinometerZero, ParamId::FreqMode,
    ParamId::OutputRange, ParamId::AutoIssue,   ParamId::DryTank,      ParamId::WetTank,          ParamId::BtIdent,
    ParamId::LevelRange,  ParamId::Pin,         ParamId::MonitorFlags};

// The inclinometer zero setting is compared by the inclinometer values record, so its entry
// carries those values.
std::vector<std::uint8_t> Record(std::uint8_t id, const paramDUT& values) {
  std::vector<std::uint8_t> record;
  AppendParamRecord(record, id == ParamId::InclinometerZero ? ParamId::InclValues : id, values);
  return record;
}

// The journal's entry for a changed setting: id, then the value as the journal stores it.
std::vector<std::uint8_t> Entry(std::uint8_t id, const std::vector<std::uint8_t>& record) {
  if (id == ParamId::Password || id == ParamId::Pin) return {id};
  if (id == ParamId::InclinometerZero) {
    std::vector<std::uint8_t> entry = {id};
    // Drops the record's own id byte, keeping only the value behind the journal's id.
    entry.insert(entry.end(), record.begin() + 1, record.end());
    return entry;
  }
  // The parameter keeps the mode in its top byte; the journal puts it first.
  if (id == ParamId::AutoIssue) return {id, record[4], record[1], record[2], record[3]};
  return record;
}

}  // namespace

std::vector<std::uint8_t> TSimEventLog::AnswerRead(const std::vector<std::uint8_t>& data) const {
  std::vector<std::uint8_t> reply = {StatusDone};
  // A single zero byte asks for the record count: the status, then the count as a 32-bit value.
  if (data.size() == 1 && data[0] == 0) {
    AppendU32(reply, static_cast<std::uint32_t>(Records.size()));
    return reply;
  }
  if (data.size() != 5 || data[0] != 1) return {StatusRefused};
  // Example: with 14 records, first 12 and a page of 6, records 12 and 13 are sent. A first at or
  // past the end sends the status byte alone.
  const std::size_t first = GetU32(data.data() + 1);
  for (std::size_t i = first; i < Records.size() && i - first < PageRecords; ++i)
    reply.insert(reply.end(), Records[i].begin(), Records[i].end());
  return reply;
}

std::vector<std::uint8_t> TSimEventLog::AnswerClear(const std::vector<std::uint8_t>& data, bool passwordRight,
                                                    std::uint32_t serialNumber, std::uint32_t now) {
  // Refused unless the password is right and exactly 4 data bytes carry this sensor's serial
  // number. On success the journal holds only the erase record.
  if (!passwordRight || data.size() != 4 || GetU32(data.data()) != serialNumber) return {StatusRefused};
  Records.clear();
  Records.push_back(MakeRecord(now, CodeErase, {}));
  return {StatusDone};
}

TSimSensorSnapshot TSimEventLog::Snapshot(const paramDUT& settings, const TSimTareStore& tare) {
  return {settings, tare.Points};
}

void TSimEventLog::RecordChanges(const TSimSensorSnapshot& before, const paramDUT& settings,
                                 const TSimTareStore& tare, std::uint32_t now) {
  std::vector<std::uint8_t> entries;
  for (std::uint8_t id : LoggedIds) {
    const std::vector<std::uint8_t> after = Record(id, settings);
    if (after == Record(id, before.Settings)) continue;
    const std::vector<std::uint8_t> entry = Entry(id, after);
    // Entries are packed into records of at most 25 data bytes, and one that would not fit closes
    // the current record. Example: with 20 bytes gathered and a 6-byte entry next, 26 is too many,
    // so the 20 go out and the 6 start a new record.
    if (entries.size() + entry.size() > EventDataBytes) {
      Records.push_back(MakeRecord(now, CodeSettingsChange, entries));
      entries.clear();
    }
    entries.insert(entries.end(), entry.begin(), entry.end());
  }
  if (!entries.empty()) Records.push_back(MakeRecord(now, CodeSettingsChange, entries));

  if (settings.FirmwareText != before.Settings.FirmwareText) {
    const std::string text = ToCp1251(settings.FirmwareText);
    // The firmware text goes in as its code-page-1251 bytes, cut to 16 and zero-padded to 16.
    std::vector<std::uint8_t> version(text.begin(), text.begin() + std::min<std::size_t>(text.size(), 16));
    version.resize(16, 0);
    Records.push_back(MakeRecord(now, CodeFirmwareRelease, version));
  }
  if (tare.Points != before.Tare) Records.push_back(MakeRecord(now, CodeTareChange, {}));
}

TSimLogRecord TSimEventLog::MakeRecord(std::uint32_t time, std::uint8_t code,
                                       std::span<const std::uint8_t> eventData) {
  TSimLogRecord record;
  record.fill(EntryEnd);
  // Time is stored least significant byte first: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) record[i] = static_cast<std::uint8_t>(time >> (8 * i));
  record[4] = code;
  record[5] = 0;
  std::copy_n(eventData.begin(), std::min(eventData.size(), EventDataBytes), record.begin() + EventDataOffset);
  record[31] = Crc8(record.data(), 31);
  return record;
}

std::vector<TSimLogRecord> TSimEventLog::SampleRecords(std::size_t count, std::uint32_t firstTime) {
  static constexpr std::uint8_t firmware[16] = {'P', 'E', 'M', 'U', '-', '1', '.', '5', '5'};
  std::vector<TSimLogRecord> records;
  records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Example: i = 7 is case 2, a firmware record 25200 seconds after firstTime; i = 5 is a
    // settings record with address 6.
    const std::uint32_t time = firstTime + static_cast<std::uint32_t>(i) * 3600;
    switch (i % 5) {
      case 0: {
        const std::uint8_t entries[] = {ParamId::Address, static_cast<std::uint8_t>(1 + i % 254),
                                        ParamId::OutputFormat, 1};
        records.push_back(MakeRecord(time, CodeSettingsChange, entries));
        break;
      }
      case 1: records.push_back(MakeRecord(time, CodeTareChange, {})); break;
      case 2: records.push_back(MakeRecord(time, CodeFirmwareRelease, firmware)); break;
      case 3: records.push_back(MakeRecord(time, CodeErase, {})); break;
      default: records.push_back(MakeRecord(time, 5, {})); break;
    }
  }
  return records;
}
