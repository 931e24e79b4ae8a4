/*
 * Exercises the automatic-tare path end to end. Pure helpers (point reply decoding, target and
 * flow arithmetic, fixed-decimal formatting, point rows) are checked directly. The operation tests
 * post WM_DUT_AUTOTARE_* messages to a TOperationRig or TMemoryOperationRig and wait for the text
 * events that come back. Each operation ends with the "autotare-done <message> <0|1>" line built
 * by Done, so the tests wait for it before reading the simulated sensor's status bits and stored
 * settings. Failure tests spoil the sensor's replies (wrong password, silence, empty data) and
 * count the status texts that appear. The full run then saves the reported points to a tare file
 * and loads it back.
 */
#include "AutoTareOperations.h"

#include "TMemoryOperationRig.h"
#include "TOperationRig.h"
#include "TareFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr char StartFailed[] = "Не удалось запустить автотарировку";
constexpr char SettingsNotWritten[] = "Ошибка записи настроек автотарировки";

// Ten litres in four intervals puts a point every 2.5 l: five points in all, counting the empty
// tank, which the full run expects as points 1 to 5.
TAutoTareSettings TenLitres() {
  TAutoTareSettings settings;
  settings.TankLitres = 10;
  settings.PulsesPerLitre = 100;
  settings.Intervals = 4;
  settings.FixSeconds = 1;
  settings.Deviation = 2;
  return settings;
}

// Sends the same bytes that BuildAutoTareSettings makes, so the start test can compare them with
// what the sensor stored.
void PostStart(TOperationRig& rig, const TAutoTareSettings& settings) {
  rig.Dut().Post(WM_DUT_AUTOTARE_START, std::make_unique<TAutoTareSettingsBlock>(BuildAutoTareSettings(settings)));
}

// Builds the completion line the tests wait for, e.g. Done(WM_DUT_AUTOTARE_STOP, false) ends in "
// 0"; a repeated message repeats the same line, so later waits must count.
std::string Done(int messageId, bool succeeded) {
  return "autotare-done " + std::to_string(messageId) + (succeeded ? " 1" : " 0");
}

// A sensor with the pump, fast enough that a 10 l tank in 4 intervals takes a few seconds.
TSimSensorConfig FastPump() {
  TSimSensorConfig config;
  config.AutoTare.PumpLitresPerMinute = 60;
  config.AutoTare.TimeScale = 5;
  return config;
}

}  // namespace

TEST(AutoTareCodec, pointReply_indexAndLengthChecked) {
  // The asserted values fit this layout: index byte 3, then volume C4 09 00 00 little-endian (2500
  // thousandths), raw 00 04 (1024) and frequency E8 03 (1000). That is nine bytes, so eight is too
  // short.
  const std::vector<std::uint8_t> reply = {3, 0xC4, 0x09, 0, 0, 0x00, 0x04, 0xE8, 0x03};
  const std::optional<TAutoTarePoint> point = DecodeAutoTarePoint(reply, 3);
  ASSERT_TRUE(point);
  EXPECT_EQ(point->VolumeThousandths, 2500u);
  EXPECT_EQ(point->Raw, 1024u);
  EXPECT_EQ(point->Frequency, 1000u);
  // The index argument must match the reply's first byte, so the same bytes read as point 4 give
  // no point.
  EXPECT_FALSE(DecodeAutoTarePoint(reply, 4)) << "another point's reply";
  EXPECT_FALSE(DecodeAutoTarePoint(std::span(reply).first(8), 3)) << "cut short";
}

TEST(AutoTareCodec, targetRateAndFormats) {
  TAutoTareSettings thousand;
  thousand.TankLitres = 1000;
  thousand.Intervals = 20;
  // The expected targets fit (index + 1) × tank / intervals: (4 + 1) × 1000 / 20 = 250. Index 20
  // is past the last of 20 intervals and yields 0.
  EXPECT_DOUBLE_EQ(AutoTareTarget(4, thousand), 250.0);
  EXPECT_DOUBLE_EQ(AutoTareTarget(20, thousand), 0.0);
  thousand.Intervals = 0;
  EXPECT_DOUBLE_EQ(AutoTareTarget(0, thousand), 0.0) << "no intervals: no division by zero";

  EXPECT_DOUBLE_EQ(AutoTareFlowRate(20, 100.0), 60.0);
  // A zero second argument yields 0 instead of a division result.
  EXPECT_DOUBLE_EQ(AutoTareFlowRate(20, 0.0), 0.0);

  struct Case {
    double Value;
    int Significant;
    const char* Text;
  };
  // Values are rounded to the given significant digits first and then printed with two decimals.
  // 1234.56 at 4 digits becomes 1235, giving "1235.00"; 33.3333 at 3 becomes 33.3, giving "33.30".
  // 59.996 keeps all five digits but rounds to "60.00" at two decimals.
  const Case cases[] = {
      {12.5, 4, "12.50"},     {1234.56, 4, "1235.00"}, {250, 3, "250.00"},  {33.3333, 3, "33.30"},
      {10000, 4, "10000.00"}, {0, 4, "0.00"},          {0.0125, 4, "0.01"}, {59.996, 5, "60.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(FormatFixedSignificant(c.Value, c.Significant, 2), c.Text);
  }
}

TEST(AutoTareOperations, start_echoedSettings_startsTheSensorsRun) {
  TOperationRig rig;
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  const TAutoTareSettings settings = TenLitres();
  PostStart(rig, settings);
  // Success here means the sensor echoed the settings; only then are the run bit and the
  // byte-for-byte stored block checked below.
  ASSERT_TRUE(rig.Events.WaitFor(Done(WM_DUT_AUTOTARE_START, true), 5000));
  const paramDUT sensor = rig.Sensor().Values();
  EXPECT_NE(sensor.Status & StatusAutoTareRunning, 0u);
  const TAutoTareSettingsBlock block = BuildAutoTareSettings(settings);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), sensor.AutoTareSettings.begin()));
  // The next poll sees the run and the thread follows it, showing the settings it holds.
  ASSERT_TRUE(rig.Events.WaitFor("tare 1", 5000));
  // The third argument is the count to reach: two more "apply" lines than now, so at least two
  // further polls have been shown while the run is active.
  ASSERT_TRUE(rig.Events.WaitFor("apply", 5000, rig.Events.Count("apply") + 2));
  EXPECT_TRUE(rig.Dut().AutoTareActive());
  EXPECT_EQ(rig.Events.Count("status " + std::string(SettingsNotWritten)), 0u);
}

TEST(AutoTareOperations, start_settingsNotTaken_reportsWriteErrorAndSendsNoStart) {
  struct Case {
    const char* Name;
    std::uint32_t Intervals;
    const char* Password;  // nullptr: the sensor's own
  };
  // The simulated sensor keeps at most 30 intervals and echoes what it kept; a wrong password gets no reply.
  const Case cases[] = {
      {"echo differs", 31, nullptr},
      {"no reply", 4, "wrongpwd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOperationRig rig;
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Connect());
    // Only the no-reply case changes the password the thread sends; 8 is the length passed with
    // it.
    if (c.Password) {
      ASSERT_TRUE(rig.Dut().SetCurrentPassword(c.Password, 8));
    }
    TAutoTareSettings settings = TenLitres();
    settings.Intervals = c.Intervals;
    PostStart(rig, settings);
    // In both cases the start fails at the settings write, so the run bit stays clear and the
    // write-error status appears exactly once.
    ASSERT_TRUE(rig.Events.WaitFor(Done(WM_DUT_AUTOTARE_START, false), 5000));
    EXPECT_EQ(rig.Events.Count("status " + std::string(SettingsNotWritten)), 1u);
    EXPECT_EQ(rig.Sensor().Values().Status & StatusAutoTareRunning, 0u);
  }
}

TEST(AutoTareOperations, pauseContinueStop_followTheSensorAndRereadItsState) {
  TOperationRig rig;  // default pump: the run outlasts the test
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  TAutoTareSettings settings = TenLitres();
  // With no fix time the sensor takes point 0 at once, which is why the stop below leaves a ready
  // table.
  settings.FixSeconds = 0;
  PostStart(rig, settings);
  ASSERT_TRUE(rig.Events.WaitFor(Done(WM_DUT_AUTOTARE_START, true), 5000));

  struct Step {
    int Message;
    std::uint32_t Bits;  // status bits 1 to 3 afterwards
  };
  // The second pause message resumes the run, leaving only the running bit, so the same message
  // toggles pausing.
  const Step steps[] = {
      {WM_DUT_AUTOTARE_PAUSE, StatusAutoTareRunning | StatusAutoTarePaused},
      {WM_DUT_AUTOTARE_PAUSE, StatusAutoTareRunning},
      {WM_DUT_AUTOTARE_STOP, StatusAutoTareTableReady},  // point 0 was taken at once
  };
  constexpr std::uint32_t TaringBits = StatusAutoTareRunning | StatusAutoTareTableReady | StatusAutoTarePaused;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Message);
    // Done lines repeat across steps, so each wait counts on from the number already seen.
    const std::size_t before = rig.Events.Count(Done(step.Message, true));
    rig.Dut().Post(step.Message);
    ASSERT_TRUE(rig.Events.WaitFor(Done(step.Message, true), 5000, before + 1));
    EXPECT_EQ(rig.Sensor().Values().Status & TaringBits, step.Bits);
    // The 245 re-read of parameter 37 was shown (the live reading carries 29 with it).
    const std::vector<std::uint64_t> presence = rig.Events.AppliedPresence();
    // &step - steps + 1 is the step number, so after step n at least n shown readings carried
    // parameter 37 without 29: one re-read per command.
    EXPECT_GE(std::count_if(presence.begin(), presence.end(),
                            [](std::uint64_t p) { return (p & ParamBit(37)) && !(p & ParamBit(29)); }),
              static_cast<long>(&step - steps + 1));
  }
  // After the stop the thread loads what the sensor recorded, and stops following the run.
  ASSERT_TRUE(rig.Events.WaitFor("autotare-point 1 0.000 0 500", 5000));
  ASSERT_TRUE(rig.Events.WaitFor("tare 0", 5000));
  // A successful stop shows no start-failure text, unlike the silent stop in the next test.
  EXPECT_EQ(rig.Events.Count("status " + std::string(StartFailed)), 0u);
}

TEST(AutoTareOperations, stop_withoutReply_reportsStartFailure) {
  TOperationRig rig;
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  rig.Sensor().InjectFault({.Kind = SimFaultSilence, .Replies = 2});  // the write and the re-read
  rig.Dut().Post(WM_DUT_AUTOTARE_STOP);
  // With neither reply arriving, the stop is reported failed and shows the same start-failure
  // text, once.
  ASSERT_TRUE(rig.Events.WaitFor(Done(WM_DUT_AUTOTARE_STOP, false), 5000));
  EXPECT_EQ(rig.Events.Count("status " + std::string(StartFailed)), 1u);
}

TEST(AutoTareOperations, commandAnsweredWithoutData_reportsStartFailure) {
  using R = TMemoryOperationRig::TReplacement;
  // The settings block is echoed as usual; only the write of parameter 37 comes back with an empty data part.
  const auto emptyStateReply = [](const TSimRequest& request) -> R {
    // Matches only a parameter write whose first data byte is 37; the empty() guard keeps Data[0]
    // in range.
    const bool stateWrite = request.Command == CMD_WRITE_PARAMS && !request.Data.empty() && request.Data[0] == 37;
    return stateWrite ? R(std::vector<std::uint8_t>{}) : R();
  };
  for (const int message : {WM_DUT_AUTOTARE_START, WM_DUT_AUTOTARE_STOP, WM_DUT_AUTOTARE_PAUSE}) {
    SCOPED_TRACE(message);
    TMemoryOperationRig rig;
    rig.Spoil = emptyStateReply;
    rig.Start();
    // Statuses looks only at lines after this mark, so each message is judged on its own status
    // lines.
    const std::size_t mark = rig.events.Lines().size();
    if (message == WM_DUT_AUTOTARE_START)
      rig.dut->Post(message, std::make_unique<TAutoTareSettingsBlock>(BuildAutoTareSettings(TenLitres())));
    else
      rig.dut->Post(message);
    ASSERT_TRUE(rig.events.WaitFor(Done(message, false), MemoryRigDoneBoundMs));
    // Start, stop and pause alike show exactly one status, the start-failure text, when the state
    // write returns no data.
    EXPECT_EQ(Statuses(rig.events, mark), std::vector<std::string>{"status " + std::string(StartFailed)});
  }
}

TEST(AutoTareOperations, pointRow_keepsEveryHundredth) {
  // Volumes arrive in thousandths and keep two decimals without being cut to significant digits:
  // 987654 gives "987.65", where four significant digits would give 988.
  EXPECT_EQ(AutoTarePointRow({0, 987654, 1, 2}).Volume, "987.65");
  EXPECT_EQ(AutoTarePointRow({0, 12500, 1, 2}).Volume, "12.50");
  EXPECT_EQ(AutoTarePointRow({0, 10000000, 1, 2}).Volume, "10000.00");
}

TEST(AutoTareOperations, fullRun_pointsFollowThePumpAndSaveToTheFile) {
  TOperationRig rig(FastPump());
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  PostStart(rig, TenLitres());
  ASSERT_TRUE(rig.Events.WaitFor(Done(WM_DUT_AUTOTARE_START, true), 5000));

  // Tank 0..10 l maps onto level 0..4095 and output 500..2000 Hz; the last point comes with the finished table.
  const std::string last = "autotare-point 5 10.000 4095 2000";
  // The longer wait leaves room for the whole pumped run even with FastPump.
  ASSERT_TRUE(rig.Events.WaitFor(last, 20000));
  ASSERT_TRUE(rig.Events.WaitFor("tare 0", 5000));
  EXPECT_EQ(rig.Sensor().Values().Status & StatusAutoTareTableReady, StatusAutoTareTableReady);

  // While the pump ran: its flow and the next targets, one per point read.
  EXPECT_GE(rig.Events.Count("autotare-rate 60.00"), 1u);
  for (const char* target : {"autotare-target 2.50", "autotare-target 5.00", "autotare-target 7.50"})
    EXPECT_GE(rig.Events.Count(target), 1u) << target;

  // The finished table replaces whatever rows the run showed: the last clear, then exactly the five points.
  const std::vector<std::string> lines = rig.Events.Lines();
  // Searching from the back finds the last clear; base() of that reverse iterator is the line just
  // after it, so only rows shown since then are collected.
  const auto lastClear = std::find(lines.rbegin(), lines.rend(), "autotare-clear");
  ASSERT_NE(lastClear, lines.rend());
  std::vector<std::string> points;
  for (auto it = lastClear.base(); it != lines.end(); ++it)
    if (it->starts_with("autotare-point ")) points.push_back(*it);
  // The scale is linear: 7.5 l is three quarters of the tank, so raw is 0.75 × 4095 = 3071 and
  // frequency is 500 + 0.75 × 1500 = 1625.
  const std::vector<std::string> expected = {
      "autotare-point 1 0.000 0 500",
      "autotare-point 2 2.500 1024 875",
      "autotare-point 3 5.000 2048 1250",
      "autotare-point 4 7.500 3071 1625",
      last,
  };
  EXPECT_EQ(points, expected);

  // "Сохранить тарировку" with those rows.
  std::vector<TTareFileRow> rows;
  for (const std::string& line : points) {
    std::istringstream fields(line.substr(std::strlen("autotare-point ")));
    int number = 0;
    double litres = 0;
    unsigned raw = 0;
    unsigned frequency = 0;
    fields >> number >> litres >> raw >> frequency;
    // Event numbers start at 1 and the point index at 0, hence number - 1. Adding 0.5 to litres ×
    // 1000 rounds back to whole thousandths, e.g. 2.5 gives 2500.
    rows.push_back(
        AutoTarePointRow({static_cast<std::uint8_t>(number - 1), static_cast<std::uint32_t>(litres * 1000 + 0.5),
                          static_cast<std::uint16_t>(raw), static_cast<std::uint16_t>(frequency)}));
  }
  // The file below has only five data rows, so this empty row must be left out.
  rows.push_back({});  // the grid's empty last row is not saved
  // tm_mon counts from 0 and tm_year from 1900, so this stamp is 05.03.19 14:07:31, as in the
  // expected file name.
  std::tm when{};
  when.tm_sec = 31;
  when.tm_min = 7;
  when.tm_hour = 14;
  when.tm_mday = 5;
  when.tm_mon = 2;
  when.tm_year = 119;
  const std::optional<std::filesystem::path> file =
      SaveAutoTarePoints(rig.WorkFolder() / "Tare", "1234567", "1", rows, when);
  ASSERT_TRUE(file);
  // The name joins the serial, the second argument in brackets, and a
  // day.month.year_hour.minute.second stamp.
  EXPECT_EQ(file->filename(), "PEMU-1234567(1)_05.03.19_14.07.31.txt");
  std::ifstream in(*file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // FF FE is the little-endian UTF-16 byte-order mark; DecodeTextFile turns the bytes back into
  // text for comparison.
  EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
  // Each data row leaves an empty field between raw and frequency, and volumes keep two decimals.
  EXPECT_EQ(DecodeTextFile(bytes),
            "Литры\tЗначение АЦП\tЧастота\r\n"
            "0.00\t0\t\t500\r\n"
            "2.50\t1024\t\t875\r\n"
            "5.00\t2048\t\t1250\r\n"
            "7.50\t3071\t\t1625\r\n"
            "10.00\t4095\t\t2000\r\n");
  // The tare page loads it back (volume and raw).
  const TTareFileLoad load = LoadTareFile(*file);
  // Loading gives back all five rows with their volume and raw values.
  ASSERT_EQ(load.Result, TareFileOk);
  ASSERT_EQ(load.Points.size(), 5u);
  EXPECT_FLOAT_EQ(load.Points[4].Volume, 10.0f);
  EXPECT_EQ(load.Points[4].Raw, 4095);

  // No sensor serial shown: nothing is written.
  EXPECT_FALSE(SaveAutoTarePoints(rig.WorkFolder() / "Tare", "--------", "1", rows, when));
}
