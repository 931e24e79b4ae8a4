// The tare table read and write on the contact thread: main paths against the simulator on a pty, every failure
// text over an in-memory line where each reply can be spoiled exactly.

#include "TMemoryOperationRig.h"
#include "TOperationRig.h"
#include "TTareTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bound for each wait on an operation's closing event, so a hang fails the test after ten seconds.
constexpr int TareDoneBoundMs = 10000;
const std::string TareReadEnd = "tare-read end";
const std::string WriteEnd = "tare-write end";

// Sizes the table to the points and fills each slot by index with volume in hundredths and raw
// value.
std::unique_ptr<TTareTable> TableOf(const std::vector<TSimTarePoint>& points) {
  auto table = std::make_unique<TTareTable>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) table->SetPoint(i, points[i].VolumeHundredths, points[i].Raw);
  return table;
}

// The count query is a read-tare request whose data is the single byte 0.
bool IsTareCountRequest(const TSimRequest& request) {
  return request.Command == CMD_READ_TARE && request.Data == std::vector<std::uint8_t>{0};
}
// A page query has five data bytes: 1, then the index of the page's first point.
bool IsPointsRequest(const TSimRequest& request, std::uint32_t first) {
  return request.Command == CMD_READ_TARE && request.Data.size() == 5 && request.Data[0] == 1 &&
         request.Data[1] == first;
}

}  // namespace

TEST(TareOperations, ReadTare_twoPages_appendsEveryPointInOrderAndReportsEachPage) {
  TSimSensorConfig config;
  config.Tare = TSimTareStore::SampleTable(35);
  config.Tare[0] = {1250, 1234};  // shows as 12.5
  config.Tare[1] = {4000, 2000};  // shows as 40
  config.Tare[2] = {29, -7};      // 0.29 in single precision
  TOperationRig rig(config);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  // Lines logged before this mark come from start-up and connection; the checks below look only at
  // lines added by the read.
  const std::size_t mark = rig.Events.Lines().size();

  rig.Dut().Post(WM_DUT_READ_TARE);
  ASSERT_TRUE(rig.Events.WaitFor(TareReadEnd, TareDoneBoundMs));

  const std::vector<std::string> tare = LinesFrom(rig.Events, mark, "tare-");
  // One clear line, one line per stored point, and the closing "tare-read end", which also starts
  // with "tare-".
  ASSERT_EQ(tare.size(), 1 + 35 + 1);
  EXPECT_EQ(tare.front(), "tare-table clear");
  EXPECT_EQ(tare[1], "tare-point 12.5 1234");
  EXPECT_EQ(tare[2], "tare-point 40 2000");
  EXPECT_EQ(tare[3], "tare-point 0.29 -7");
  // The last point, index 34, shows volume 340 and raw 1000 + 34 * 317 = 11778.
  EXPECT_EQ(tare[35], "tare-point 340 " + std::to_string(1000 + 34 * 317));
  // Thirty-five points take two pages, and each page read reports the status once.
  EXPECT_EQ(Statuses(rig.Events, mark), std::vector<std::string>(2, "status Тарировка считана"));
  EXPECT_TRUE(rig.Dut().Connected());
}

TEST(TareOperations, WriteTare_35PointsOverSerial_goesAsBatchesOf30And5AndIsLogged) {
  TOperationRig rig;
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  const std::vector<TSimTarePoint> points = TSimTareStore::SampleTable(35);
  const std::size_t mark = rig.Events.Lines().size();

  rig.Dut().Post(WM_DUT_WRITE_TARE, TableOf(points));
  ASSERT_TRUE(rig.Events.WaitFor(WriteEnd, TareDoneBoundMs));

  EXPECT_EQ(Statuses(rig.Events, mark), std::vector<std::string>(2, "status Таблица тарировки записана"));
  // The simulator's store and log are read inside their update callbacks and copied out for the
  // checks.
  std::uint64_t writeRequests = 0;
  std::vector<TSimTarePoint> stored;
  std::size_t tareChangeRecords = 0;
  rig.Sensor().UpdateTare([&](TSimTareStore& tare) {
    writeRequests = tare.WriteRequests;
    stored = tare.Points;
  });
  rig.Sensor().UpdateLog([&](TSimEventLog& log) {
    // Compares byte 4 of each record with the write command; the bool adds 0 or 1.
    for (const TSimLogRecord& record : log.Records) tareChangeRecords += record[4] == CMD_WRITE_TARE;
  });
  // Over this link 35 points need two write requests.
  EXPECT_EQ(writeRequests, 2u);
  EXPECT_EQ(stored, points);
  EXPECT_EQ(tareChangeRecords, 2u);  // one journal entry per batch the sensor stored
  EXPECT_TRUE(rig.Dut().PasswordAccepted());
}

TEST(TareOperations, WriteTare_35PointsOverBle_goesAsFiveBatchesOf6AndOneOf5) {
  TMemoryOperationRig rig(LinkBle);
  rig.Start();
  rig.dut->Post(WM_DUT_WRITE_TARE, TableOf(TSimTareStore::SampleTable(35)));
  ASSERT_TRUE(rig.events.WaitFor(WriteEnd, TareDoneBoundMs));

  std::vector<std::size_t> batchPoints;
  for (const TLoggedRequest& logged : rig.line.Requests()) {
    if (logged.Request.Command != CMD_WRITE_TARE) continue;
    // Integer division by 9 gives the points in each batch.
    batchPoints.push_back(logged.Request.Data.size() / 9);
    EXPECT_EQ(logged.WaitMs, 9000);
  }
  EXPECT_EQ(batchPoints, (std::vector<std::size_t>{6, 6, 6, 6, 6, 5}));
  // One success status per batch, six in all.
  EXPECT_EQ(Statuses(rig.events, 0), std::vector<std::string>(6, "status Таблица тарировки записана"));
}

struct TTareFailCase {
  const char* Name;
  std::size_t TablePoints;  // stored in the sensor before a read; written by a write
  bool Write;
  std::function<TMemoryOperationRig::TReplacement(const TSimRequest&)> Spoil;
  std::vector<std::string> Statuses;
  // The maximum size_t value stands for no clear line expected.
  std::size_t PointsShown;  // tare-point lines of a read; -1: the grid is not even cleared
  std::size_t WriteRequests;
};

TEST(TareOperations, Failures_reportTheirTextAndStop) {
  using R = TMemoryOperationRig::TReplacement;
  // For matching requests, returns an empty optional so that request gets no reply; others get a
  // default replacement.
  const auto silent = [](auto pred) {
    return [pred](const TSimRequest& request) -> R {
      return pred(request) ? R(std::optional<std::vector<std::uint8_t>>()) : R();
    };
  };
  // Answers each matching request with the given bytes instead of the sensor's own reply.
  const auto replace = [](auto pred, std::vector<std::uint8_t> data) {
    return [pred, data](const TSimRequest& request) -> R { return pred(request) ? R(data) : R(); };
  };
  // Matches the write batch whose first data byte, its first point's index, equals firstIndex: 0
  // or 30.
  const auto isBatch = [](std::uint8_t firstIndex) {
    return [firstIndex](const TSimRequest& r) { return r.Command == CMD_WRITE_TARE && r.Data.at(0) == firstIndex; };
  };
  const std::size_t notCleared = static_cast<std::size_t>(-1);
  // A count failure ends the read before the grid is cleared; 1 or 101 points are reported as no
  // tare. A first-page failure leaves a cleared, empty grid, a second-page failure keeps the 30
  // points shown, and a count reply claiming 3 of 5 reads just 3. A failed first batch stops after
  // one write request.
  const TTareFailCase cases[] = {
      {"count without reply",
       5,
       false,
       silent(IsTareCountRequest),
       {"status Ошибка чтения тарировки 4", "status Тарировка отсутствует"},
       notCleared,
       0},
      {"count rejected",
       5,
       false,
       replace(IsTareCountRequest, {0x01}),
       {"status Ошибка чтения тарировки 1", "status Тарировка отсутствует"},
       notCleared,
       0},
      {"one point", 1, false, nullptr, {"status Тарировка отсутствует"}, notCleared, 0},
      {"101 points", 101, false, nullptr, {"status Тарировка отсутствует"}, notCleared, 0},
      {"points without reply",
       5,
       false,
       silent([](const TSimRequest& r) { return IsPointsRequest(r, 0); }),
       {"status Ошибка чтения тарировки 8"},
       0,
       0},
      {"points rejected",
       5,
       false,
       replace([](const TSimRequest& r) { return IsPointsRequest(r, 0); }, {0x05}),
       {"status Ошибка чтения тарировки 5"},
       0,
       0},
      {"points reply without a point",
       5,
       false,
       replace([](const TSimRequest& r) { return IsPointsRequest(r, 0); }, {0x80, 1, 2, 3}),
       {"status Ошибка чтения тарировки 6"},
       0,
       0},
      {"second page without reply keeps the first",
       35,
       false,
       silent([](const TSimRequest& r) { return IsPointsRequest(r, 30); }),
       {"status Тарировка считана", "status Ошибка чтения тарировки 8"},
       30,
       0},
      {"more points than counted",
       5,
       false,
       replace(IsTareCountRequest, {0x80, 0, 3, 0, 0, 0}),
       {"status Тарировка считана"},
       3,
       0},
      {"batch without reply", 35, true, silent(isBatch(0)), {"status Ошибка записи тарировки 4"}, 0, 1},
      {"batch partly accepted",
       35,
       true,
       replace(isBatch(0), {0x80, 29, 0, 0, 0}),
       {"status Ошибка записи тарировки 1"},
       0,
       1},
      {"second batch rejected",
       35,
       true,
       replace(isBatch(30), {0x00, 5, 0, 0, 0}),
       {"status Таблица тарировки записана", "status Ошибка записи тарировки 1"},
       0,
       2},
  };
  for (const TTareFailCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // A fresh rig per case keeps spoilers and stored points from carrying over.
    TMemoryOperationRig rig;
    rig.sensor->UpdateTare(
        [&](TSimTareStore& tare) { tare.Points = TSimTareStore::SampleTable(test.Write ? 0 : test.TablePoints); });
    rig.Spoil = test.Spoil;
    rig.Start();
    const std::size_t mark = rig.events.Lines().size();
    if (test.Write) {
      rig.dut->Post(WM_DUT_WRITE_TARE, TableOf(TSimTareStore::SampleTable(test.TablePoints)));
      ASSERT_TRUE(rig.events.WaitFor(WriteEnd, TareDoneBoundMs));
    } else {
      rig.dut->Post(WM_DUT_READ_TARE);
      ASSERT_TRUE(rig.events.WaitFor(TareReadEnd, TareDoneBoundMs));
    }
    EXPECT_EQ(Statuses(rig.events, mark), test.Statuses);
    if (test.Write) {
      EXPECT_EQ(CountCommand(rig.line.Requests(), CMD_WRITE_TARE), test.WriteRequests);
    } else {
      // Points are counted only when the grid was cleared.
      const bool cleared = !LinesFrom(rig.events, mark, "tare-table clear").empty();
      EXPECT_EQ(cleared, test.PointsShown != notCleared);
      if (cleared) {
        EXPECT_EQ(LinesFrom(rig.events, mark, "tare-point ").size(), test.PointsShown);
      }
    }
  }
}

TEST(TareOperations, WriteTare_wrongPassword_isRefusedBySensor) {
  TMemoryOperationRig rig;
  rig.Start();
  // The password is replaced before the write is posted, so the sensor refuses the batch.
  rig.dut->SetCurrentPassword("wrongpw1", 8);
  const std::size_t mark = rig.events.Lines().size();
  rig.dut->Post(WM_DUT_WRITE_TARE, TableOf(TSimTareStore::SampleTable(3)));
  ASSERT_TRUE(rig.events.WaitFor(WriteEnd, TareDoneBoundMs));
  EXPECT_EQ(Statuses(rig.events, mark), std::vector<std::string>{"status Ошибка записи тарировки 1"});
  // The refusal leaves the sensor's table empty.
  rig.sensor->UpdateTare([](TSimTareStore& tare) { EXPECT_TRUE(tare.Points.empty()); });
}
