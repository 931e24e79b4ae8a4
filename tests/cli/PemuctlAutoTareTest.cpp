// pemuctl autotare as a user runs it, against a simulated sensor with its pump on a real pseudo-terminal.

#include "TPemuctlOnBus.h"
#include "TareFile.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Upper bound for any wait on the simulated taring. WaitForStatusBits polls every 20 ms until this
// deadline, so a taring that never finishes fails the test after about 1000 polls instead of
// hanging it.
constexpr auto TaringBound = std::chrono::seconds(20);

// Json comes from the base fixture. toObject() turns any line that is not a JSON object into an
// empty object, so the comparisons below fail rather than crash.
QJsonObject JsonObject(const QString& line) { return Json(line).toObject(); }

// One simulated sensor whose auto-tare pump each test sets up. sensor_ lets a test read the
// sensor's status and request count directly, besides what pemuctl prints.
class PemuctlAutoTare : public TPemuctlOnBus {
 protected:
  // Every test calls this before Run or sensor_. The default pump config is the slow pump that the
  // pause test relies on.
  void StartBus(const TSimAutoTareConfig& pump = {}) {
    TSimSensorConfig config;
    config.AutoTare = pump;
    // Points at the sensor the base's StartBus returns by reference. Later status polls and
    // request counts read this same object.
    sensor_ = &TPemuctlOnBus::StartBus({config});
  }

  // The sensor's address and speed, on the simulator's line.
  TRunResult Run(const QStringList& arguments) const { return TPemuctlOnBus::Run(At(1, arguments)); }

  // True once the sensor's status shows all of `bits`, within TaringBound.
  bool WaitForStatusBits(std::uint32_t bits) {
    // The deadline is fixed once, so the total wait stays within TaringBound however long each
    // status read takes.
    const auto deadline = std::chrono::steady_clock::now() + TaringBound;
    while (std::chrono::steady_clock::now() < deadline) {
      // All of `bits` must be set, not just any of them: with bits 0b0110 and a status of 0b0100
      // the loop keeps waiting.
      if ((sensor_->Values().Status & bits) == bits) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Null until StartBus runs. The usage-error test still reads it after nine runs, to prove that
  // none of them reached the sensor.
  TSimSensor* sensor_ = nullptr;
};

}  // namespace

TEST_F(PemuctlAutoTare, startThenPointsSave_readsTheFinishedTableAndWritesTheFile) {
  // A fast pump at a scaled time lets the whole taring finish well within TaringBound.
  StartBus({.PumpLitresPerMinute = 60, .TimeScale = 10});
  const TRunResult start =
      Run({"autotare", "start", "--tank", "10", "--points", "4", "--pulses", "100", "--fix", "1", "--json"});
  ASSERT_EQ(start.ExitCode, 0) << start.Err.join('\n').toStdString();
  ASSERT_EQ(start.Out.size(), 1);
  // start answers at once with the taring running. It does not wait for the table.
  EXPECT_EQ(JsonObject(start.Out[0]).value("running"), true);
  EXPECT_EQ(start.Err, (QStringList{"Прибор найден", "Настройки считаны", "Тарировка отсутствует"}))
      << "the settings and the table are read for the snapshot first";

  // points is asked for only once the sensor reports the table ready. Asking earlier would race
  // the simulated taring.
  ASSERT_TRUE(WaitForStatusBits(StatusAutoTareTableReady));
  const TRunResult points = Run({"autotare", "points", "--save", "--json"});
  ASSERT_EQ(points.ExitCode, 0) << points.Err.join('\n').toStdString();
  ASSERT_EQ(points.Out.size(), 1);
  const QJsonObject result = JsonObject(points.Out[0]);
  const QJsonArray rows = result.value("points").toArray();
  // Four points give five rows, counting the empty tank. 10 litres / 4 = 2.5 litres per step, so
  // index 2 is point number 3 at 5.0 litres.
  ASSERT_EQ(rows.size(), 5);
  EXPECT_EQ(rows[2].toObject(), (QJsonObject{{"number", 3}, {"litres", 5.0}, {"raw", 2048}, {"frequency", 1250}}));
  EXPECT_EQ(points.Err, (QStringList{"Прибор найден", "Тарировка сохранена в файл"}));

  const QString file = result.value("file").toString();
  // Only the prefix is fixed. The rest of the name after the underscore is not checked.
  EXPECT_TRUE(file.startsWith(File("Tare/PEMU-1234567(1)_"))) << file.toStdString();
  // The file is read as raw bytes and handed to DecodeTextFile. Each row ends in CRLF and has an
  // empty column between the ADC value and the frequency.
  std::ifstream in(file.toStdString(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(DecodeTextFile(bytes),
            "Литры\tЗначение АЦП\tЧастота\r\n0.00\t0\t\t500\r\n2.50\t1024\t\t875\r\n5.00\t2048\t\t1250\r\n"
            "7.50\t3071\t\t1625\r\n10.00\t4095\t\t2000\r\n");

  // The text form shows the grid's columns.
  const TRunResult text = Run({"autotare", "points"});
  EXPECT_EQ(text.ExitCode, 0);
  // A header line plus five rows. Out[2] is the row numbered 2, at 2.50 litres.
  ASSERT_EQ(text.Out.size(), 6);
  EXPECT_EQ(text.Out[2], "2\t2.50\t1024\t875");
}

TEST_F(PemuctlAutoTare, pauseContinueStop_reportTheSensorsState) {
  // Tank 100 with 10 points on the slow pump keeps the taring running while all three actions
  // arrive.
  StartBus();  // a slow pump: the taring runs through the whole test
  ASSERT_EQ(Run({"autotare", "start", "--tank", "100", "--points", "10"}).ExitCode, 0);
  const struct {
    const char* Action;
    bool Running;
    bool Paused;
  } steps[] = {{"pause", true, true}, {"pause", true, false}, {"stop", false, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Action);
    const TRunResult run = Run({"autotare", step.Action, "--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.join('\n').toStdString();
    ASSERT_EQ(run.Out.size(), 1);
    const QJsonObject state = JsonObject(run.Out[0]);
    EXPECT_EQ(state.value("running"), step.Running);
    EXPECT_EQ(state.value("paused"), step.Paused);
  }
  // Nothing runs any more: a pause is refused before anything is sent.
  const TRunResult refused = Run({"autotare", "pause", "--json"});
  // Exit code 1 marks a command refused at run time, unlike the 2 given for usage errors below.
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Out, QStringList{R"({"error":"Автотарировка не идёт"})"});
}

TEST_F(PemuctlAutoTare, startWithAWrongPassword_readsNothingForItsSnapshotAndSendsNothing) {
  StartBus();
  const TRunResult run =
      Run({"autotare", "start", "--tank", "10", "--points", "4", "--password", "wrongpwd", "--json"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, QStringList{R"({"error":"Снимок настроек не сохранён, команда не отправлена"})"});
  EXPECT_EQ(sensor_->Values().Status & StatusAutoTareRunning, 0u);
}

TEST_F(PemuctlAutoTare, usageErrors_exit2WithThePagesTextsAndSendNothing) {
  StartBus();
  const struct {
    QStringList Arguments;
    const char* Message;
  } cases[] = {
      {{"autotare", "start", "--points", "4"}, "Не указан объём бака (--tank)"},
      {{"autotare", "start", "--tank", "10л", "--points", "4"}, "Некорректный объём бака"},
      {{"autotare", "start", "--tank", "10001", "--points", "4"}, "Не бывает таких баков"},
      {{"autotare", "start", "--tank", "10", "--points", "31"}, "Количество точек не больше 30"},
      {{"autotare", "start", "--tank", "10", "--points", "4", "--barrel", "-1"}, "Некорректный объём бочки"},
      {{"autotare", "start", "--tank", "10", "--points", "4", "--pulses", "1,5"},
       "Частота импульсов должна быть числом с точкой (200.00)"},
      {{"autotare", "stop", "--tank", "10"}, "Команда autotare stop не принимает --tank"},
      {{"autotare", "points", "--save=yes"}, "Параметр --save не принимает значения"},
      {{"autotare", "go"}, "Неизвестная команда: autotare go"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Message);
    const TRunResult run = Run(c.Arguments);
    // Each case must fail while the arguments are parsed: exit 2, nothing on stdout, and exactly
    // the one message on stderr.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_EQ(run.Err, QStringList{c.Message});
  }
  // Zero requests across all nine runs shows that no case got as far as talking to the sensor.
  EXPECT_EQ(sensor_->RequestsReceived(), 0u);
}
