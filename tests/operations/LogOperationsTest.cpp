// The event log read and erase on the contact thread: records decoded end to end from the simulator on a pty,
// failure texts over an in-memory line where each reply can be spoiled exactly, and the simulator's journal of
// the changes made through it.

#include "EventLogRecord.h"
#include "TMemoryOperationRig.h"
#include "TOperationRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Upper bound in milliseconds for a read or an erase to finish on either rig.
constexpr int LogDoneBoundMs = 10000;
// This event line ends every log read, complete or failed, so the tests wait on it rather than on
// a status.
const std::string LogReadEnd = "log-read end";

using Bytes = std::vector<std::uint8_t>;

// A count request is CMD_READ_LOG with the single data byte 0.
bool IsLogCountRequest(const TSimRequest& r) { return r.Command == CMD_READ_LOG && r.Data == Bytes{0}; }
// A page request carries 1 and then four bytes. The first page has 0 in all four. In the failure
// table, the second page of six-record pages has 6 in the first of them.
bool IsFirstPage(const TSimRequest& r) { return r.Command == CMD_READ_LOG && r.Data == Bytes{1, 0, 0, 0, 0}; }
bool IsClear(const TSimRequest& r) { return r.Command == CMD_CLEAR_LOG; }

// 2019-03-05 14:07:31 as seconds since 2014-01-01.
constexpr std::uint32_t Mar5th2019 = 1551794851 - 1388534400;

}  // namespace

TEST(LogOperations, ReadLog_twoPages_decodesEveryRecordIntoRows) {
  const std::uint8_t firmware[16] = {'P', 'E', 'M', 'U', '-', '1', '.', '5', '5'};
  // XOR at byte 31 spoils this record's check. The expected rows hold nothing for it and no status
  // appears, so a record that fails its check is dropped without a text.
  TSimLogRecord badCrc = TSimEventLog::MakeRecord(Mar5th2019, 243, {});
  badCrc[31] ^= 0x5A;
  TSimSensorConfig config;
  // Eight records give ten rows: each 244 record here carries two entries and yields two rows, and
  // the spoiled record yields none.
  config.Log = {
      TSimEventLog::MakeRecord(Mar5th2019, 244, Bytes{0, 5, 26, 1, 0xFF}),
      TSimEventLog::MakeRecord(0, 249, {}),
      TSimEventLog::MakeRecord(Mar5th2019, 5, {}),
      TSimEventLog::MakeRecord(Mar5th2019, 252, Bytes{14, 7, 0, 9}),
      TSimEventLog::MakeRecord(Mar5th2019, 244, Bytes{41, 2, 10, 0, 0, 41, 1, 10, 0, 0}),
      badCrc,
      TSimEventLog::MakeRecord(Mar5th2019, 2, firmware),
      TSimEventLog::MakeRecord(Mar5th2019, 247, {}),
  };
  TOperationRig rig(config);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  // Only event lines after this mark are compared, which leaves out everything the connection
  // produced.
  const std::size_t mark = rig.Events.Lines().size();

  rig.Dut().Post(WM_DUT_READ_LOG);
  ASSERT_TRUE(rig.Events.WaitFor(LogReadEnd, LogDoneBoundMs));

  // All records but one share this date. The record stamped 0 shows as 00:00:00 01.01.2014, the
  // start the log counts from.
  const std::string at = "log-row 14:07:31 05.03.2019|";
  EXPECT_EQ(LinesFrom(rig.Events, mark, "log-"),
            (std::vector<std::string>{
                "log-table clear",
                at + "Изменение настроек|Изменение адреса на 5",
                at + "Изменение настроек|Изменение выходного формата на литры",
                "log-row 00:00:00 01.01.2014|Стирание|Стирание лога",
                at + "Неизвестная команда|",
                at + "Изменение настроек|Изменение адреса на 9",
                at + "Изменение настроек|Режим автовыдачи включен в режиме ASCII с интервалом10",
                at + "Изменение настроек|Режим автовыдачи включен в режиме HEX с интервалом 10",
                at + "Обновление FW|Релиз PEMU-1.55",
                at + "Изменение настроек|Изменение тарировочной таблицы",
                "log-read end",
            }));
  // A complete read ends without a text.
  EXPECT_TRUE(Statuses(rig.Events, mark).empty());
}

TEST(LogOperations, ClearLog_connectedSensor_erasesWithItsSerialAndTheLogShowsTheErasure) {
  TSimSensorConfig config;
  config.SerialNumber = 7654321;
  // Twenty sample records are present before the erase, so a single row afterwards shows they were
  // all removed and replaced by the erasure record.
  config.Log = TSimEventLog::SampleRecords(20, Mar5th2019);
  TOperationRig rig(config);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());

  rig.Dut().Post(WM_DUT_CLEAR_LOG);
  ASSERT_TRUE(rig.WaitForStatus("Лог очищен", LogDoneBoundMs));
  // The erase went out with the sensor's password, so the thread now holds it as accepted.
  EXPECT_TRUE(rig.Dut().PasswordAccepted());

  const std::size_t mark = rig.Events.Lines().size();
  rig.Dut().Post(WM_DUT_READ_LOG);
  ASSERT_TRUE(rig.Events.WaitFor(LogReadEnd, LogDoneBoundMs));
  const std::vector<std::string> rows = LinesFrom(rig.Events, mark, "log-row ");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].ends_with("|Стирание|Стирание лога")) << rows[0];
}

TEST(LogOperations, ClearLog_noSensorConnected_sendsNothingAndSaysWhy) {
  TMemoryOperationRig rig;
  // The rig starts without connecting, so the thread knows no serial number and must refuse the
  // erase before sending anything.
  rig.Start(false);
  rig.dut->Post(WM_DUT_CLEAR_LOG);
  ASSERT_TRUE(rig.events.WaitFor("status Ошибка стирания лога: серийный номер датчика неизвестен", LogDoneBoundMs));
  // No erase command may reach the line.
  EXPECT_EQ(CountCommand(rig.line.Requests(), CMD_CLEAR_LOG), 0u);
  EXPECT_FALSE(rig.dut->PasswordAccepted());
}

struct TLogFailCase {
  const char* Name;
  std::size_t Records;      // in the sensor before the read
  std::size_t PageRecords;  // records per reply the sensor sends
  // Returns an empty replacement to pass the sensor's reply through, an empty optional to send no
  // reply, or bytes to send in its place.
  std::function<TMemoryOperationRig::TReplacement(const TSimRequest&)> Spoil;
  bool Clear;  // erase instead of read
  std::vector<std::string> Statuses;
  int Rows;  // log-row lines; -1: the grid is not even cleared
};

TEST(LogOperations, Failures_reportTheirTextAndStop) {
  using R = TMemoryOperationRig::TReplacement;
  // Wraps a request predicate so that matching requests get no reply at all.
  const auto silent = [](auto pred) {
    return [pred](const TSimRequest& request) -> R { return pred(request) ? R(std::optional<Bytes>()) : R(); };
  };
  // Wraps a predicate so that matching requests are answered with the given bytes instead of the
  // sensor's reply.
  const auto replace = [](auto pred, Bytes data) {
    return [pred, data](const TSimRequest& request) -> R { return pred(request) ? R(data) : R(); };
  };
  // The count 122890 row sends status 0x80, then 0x0A + 0xE0 * 256 + 0x01 * 65536 = 122890 as the
  // record count. The read reports it as an absent log, the same as a zero count.
  const TLogFailCase cases[] = {
      {"count rejected",
       3,
       6,
       replace(IsLogCountRequest, {0x01}),
       false,
       {"status Ошибка чтения лога 1", "status Лог отсутствует"},
       -1},
      {"count without reply", 3, 6, silent(IsLogCountRequest), false, {"status Лог отсутствует"}, -1},
      {"empty log", 0, 6, nullptr, false, {"status Лог отсутствует"}, -1},
      {"count 122890",
       3,
       6,
       replace(IsLogCountRequest, {0x80, 0x0A, 0xE0, 0x01, 0x00}),
       false,
       {"status Лог отсутствует"},
       -1},
      {"page without reply", 3, 6, silent(IsFirstPage), false, {"status Ошибка чтения лога 8"}, 0},
      {"page rejected", 3, 6, replace(IsFirstPage, {0x02}), false, {"status Ошибка чтения лога 5"}, 0},
      {"page of 7 records", 8, 7, nullptr, false, {"status Ошибка! Считано много записей"}, 0},
      {"page without a whole record",
       3,
       6,
       replace(IsFirstPage, Bytes(1 + 31, 0x80)),
       false,
       {"status Ошибка! Считано много записей"},
       0},
      {"second page of 7 keeps the first",
       13,
       6,
       [](const TSimRequest& r) -> R {
         // Answers only the request for the page starting at record 6, with status 0x80 and seven
         // records. That is one more than the six the sensor is set to send per page.
         if (r.Command != CMD_READ_LOG || r.Data != Bytes{1, 6, 0, 0, 0}) return R();
         Bytes page = {0x80};
         for (int i = 0; i < 7; ++i) {
           const TSimLogRecord record = TSimEventLog::MakeRecord(0, 5, {});
           page.insert(page.end(), record.begin(), record.end());
         }
         return R(page);
       },
       false,
       {"status Ошибка! Считано много записей"},
       8},  // six records, two of them of two rows
      {"erase rejected", 3, 6, replace(IsClear, {0x00}), true, {"status Ошибка стирания лога 1"}, -1},
      {"erase without reply", 3, 6, silent(IsClear), true, {"status Ошибка стирания лога 4"}, -1},
  };
  for (const TLogFailCase& test : cases) {
    SCOPED_TRACE(test.Name);
    TMemoryOperationRig rig;
    // The log contents and page size are set before Start, so the connection already sees them.
    rig.sensor->UpdateLog([&](TSimEventLog& log) {
      log.Records = TSimEventLog::SampleRecords(test.Records, Mar5th2019);
      log.PageRecords = test.PageRecords;
    });
    rig.Spoil = test.Spoil;
    rig.Start();
    const std::size_t mark = rig.events.Lines().size();
    if (test.Clear) {
      rig.dut->Post(WM_DUT_CLEAR_LOG);
      // An erase ends with a status rather than the read-end line, so the wait is on the last
      // expected status.
      ASSERT_TRUE(rig.events.WaitFor(test.Statuses.back(), LogDoneBoundMs));
      EXPECT_FALSE(rig.dut->PasswordAccepted());
    } else {
      rig.dut->Post(WM_DUT_READ_LOG);
      ASSERT_TRUE(rig.events.WaitFor(LogReadEnd, LogDoneBoundMs));
    }
    EXPECT_EQ(Statuses(rig.events, mark), test.Statuses);
    // The grid is cleared only once the count has been read. Cases with Rows -1 stop before that
    // point.
    const bool cleared = !LinesFrom(rig.events, mark, "log-table clear").empty();
    EXPECT_EQ(cleared, test.Rows >= 0);
    if (test.Rows >= 0) {
      EXPECT_EQ(LinesFrom(rig.events, mark, "log-row ").size(), static_cast<std::size_t>(test.Rows));
    }
  }
}

// The simulator's journal: what a request changes becomes records the configurator's decoder reads back.
TEST(LogOperations, SimulatorJournal_recordsChangesWithTheDecodersCodes) {
  paramDUT before = DefaultSimSettings();
  TSimTareStore tare;
  TSimEventLog log;
  // The snapshot is the state before any change. RecordChanges compares it with the new settings
  // and tare table, and writes a record entry for each difference.
  const TSimSensorSnapshot snapshot = TSimEventLog::Snapshot(before, tare);
  paramDUT after = before;
  after.Address = 5;
  after.FullTank = 6000;
  after.OutputFormat = 1;
  after.Password = "newpass1";
  after.AutoIssueMode = 2;
  after.AutoIssueInterval = 10;
  after.BtIdent = "TANK007";
  after.LevelFull = 1023;
  after.LevelEmpty = 3;
  after.FirmwareText = "PEMU-1.56";
  tare.Points = TSimTareStore::SampleTable(2);
  log.RecordChanges(snapshot, after, tare, Mar5th2019);
  log.RecordChanges(TSimEventLog::Snapshot(after, tare), after, tare, Mar5th2019);  // nothing changed

  std::vector<TLogRow> rows;
  for (const TSimLogRecord& record : log.Records)
    ASSERT_EQ(DecodeLogRecord(record.data(), record.size(), rows), LogRecordOk);
  std::vector<std::string> descriptions;
  for (const TLogRow& row : rows) {
    // Every entry carries the time given to RecordChanges, shown in the decoder's time-then-date
    // form.
    EXPECT_EQ(row.Date, "14:07:31 05.03.2019");
    descriptions.push_back(row.Description);
  }
  // 2 + 5 + 1 + 2 + 5 + 8 + 5 entry bytes overflow one record's 25: the range goes into a second one.
  EXPECT_EQ(descriptions,
            (std::vector<std::string>{"Изменение адреса на 5", "Изменение калибровки полный бак на 6000",
                                      "Изменение пароля", "Изменение выходного формата на литры",
                                      "Режим автовыдачи включен в режиме ASCII с интервалом10",
                                      "Изменение BT идентификатора на TANK007", "Изменение диапазона на 1023 - 3",
                                      "Релиз PEMU-1.56", "Изменение тарировочной таблицы"}));
  EXPECT_EQ(log.Records.size(), 4u);
}
