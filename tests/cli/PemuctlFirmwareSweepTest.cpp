// A bench's worst moments during an update, swept over a three-block image: the power or the line cut at every
// block, at the finish and during the restart, and pemuctl killed at every block. Whatever the first run ends
// with, it never says "Датчик обновлён" unless the sensor already shows the new version, and the next run brings
// the sensor to the new firmware.

#include "../operations/ErawFixture.h"
#include "TPemuctlOnBus.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <functional>
#include <ostream>
#include <sstream>
#include <thread>

namespace {

const QString SweepUpdated = "Датчик обновлён";
const std::string SweepNewVersion = "PEMU-1.60";
// Shorter than the boot loader's 500 ms reply time-out, so the sensor is back before pemuctl gives up on it
// and the next run finds it.
constexpr int SweepOutageMs = 300;
constexpr int SweepBlockCount = 3;
constexpr int SweepKillBoundMs = 10000;

enum TSweepCut { PowerCut, LineCut, Killed };
enum TSweepMoment { AtFinish = -1, InRestart = -2 };

struct TSweepRow {
  TSweepCut cut;
  int when;  // a block index, AtFinish or InRestart
};

std::ostream& operator<<(std::ostream& out, const TSweepRow& row) {
  const char* cuts[] = {"power", "line", "kill"};
  out << cuts[row.cut] << "_";
  if (row.when == AtFinish) return out << "finish";
  if (row.when == InRestart) return out << "restart";
  return out << "block" << row.when;
}

TSimSensorConfig SensorFor(const TSweepRow& row) {
  TSimSensorConfig sensor;
  TSimFirmwareFaults& faults = sensor.FirmwareFaults;
  faults.OutageMs = SweepOutageMs;
  const bool power = row.cut == PowerCut;
  if (row.cut == Killed) return sensor;
  if (row.when == AtFinish)
    (power ? faults.PowerCutAtFinish : faults.LineCutAtFinish) = true;
  else if (row.when == InRestart)
    (power ? faults.PowerCutInRestart : faults.LineCutInRestart) = true;
  else
    (power ? faults.PowerCutAtBlock : faults.LineCutAtBlock) = static_cast<std::size_t>(row.when);
  return sensor;
}

class PemuctlFirmwareSweep : public TPemuctlOnBus, public ::testing::WithParamInterface<TSweepRow> {
 protected:
  void SetUp() override {
    TPemuctlOnBus::SetUp();
    WriteErawFile(File("new.eraw").toStdString(), MakeErawFile(SweepNewVersion, payload_));
  }

  QStringList Arguments() const { return At(1, {"firmware", File("new.eraw")}); }

  // Runs pemuctl to its end and returns what it printed on stderr.
  QString RunToEnd(int& exitCode) {
    QProcess process;
    StartPemuctl(process, Arguments(), folder_.path());
    EXPECT_TRUE(process.waitForFinished(PemuctlFinishBoundMs)) << "pemuctl did not end";
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardError());
  }

  // Starts pemuctl and kills it while it waits for the reply to block `index`: that reply is held back (still
  // within pemuctl's time-out), so the kill never leaves half a frame on the line. Returns what pemuctl printed,
  // once the line is quiet again for the next run.
  QString RunAndKill(TSimSensor& sensor, std::size_t index) {
    QProcess process;
    StartPemuctl(process, Arguments(), folder_.path());
    TSimBootLoader& bootLoader = sensor.BootLoader();
    // The request before block `index` has been answered; block `index` takes about 300 ms to cross the line.
    EXPECT_TRUE(WaitFor([&] {
      return index == 0 ? bootLoader.Requests(CMD_FW_HEADER) == 1 : bootLoader.Requests(CMD_FW_BLOCK) == index;
    }));
    sensor.InjectFault({.Kind = SimFaultLate, .DelayMs = 300});
    EXPECT_TRUE(WaitFor([&] { return bootLoader.Requests(CMD_FW_BLOCK) == index + 1; }));
    process.kill();
    EXPECT_TRUE(process.waitForFinished(PemuctlFinishBoundMs));
    EXPECT_EQ(bootLoader.Requests(CMD_FW_BLOCK), index + 1) << "killed at its block";
    EXPECT_TRUE(Bus().WaitForRequests(Bus().RequestsHandled(), SweepKillBoundMs)) << "the held reply went out";
    return QString::fromUtf8(process.readAllStandardError());
  }

  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SweepKillBoundMs);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  bool ShowsNewVersion(TSimSensor& sensor) {
    const paramDUT values = sensor.Values();
    return values.FirmwareText == SweepNewVersion && !values.BootMode;
  }

  const std::vector<std::uint8_t> payload_ = MakeFirmwarePayload(1009);
};

}  // namespace

TEST_P(PemuctlFirmwareSweep, NextRunBringsTheNewFirmware_noSuccessReportedBeforeTheSensorShowsIt) {
  const TSweepRow row = GetParam();
  // The line at the speed of a real one when pemuctl is to be killed mid-transfer: a block then takes about
  // 300 ms to cross it.
  TSimSensor& sensor = StartBus({SensorFor(row)}, row.cut == Killed);

  int exitCode = -1;
  const QString first =
      row.cut == Killed ? RunAndKill(sensor, static_cast<std::size_t>(row.when)) : RunToEnd(exitCode);
  if (first.contains(SweepUpdated)) {
    EXPECT_TRUE(ShowsNewVersion(sensor)) << first.toStdString();
    EXPECT_EQ(exitCode, 0);
  } else if (row.cut != Killed) {
    EXPECT_EQ(exitCode, 1) << first.toStdString();
    EXPECT_TRUE(first.contains("Ошибка обновления")) << first.toStdString();
  }

  const QString second = RunToEnd(exitCode);
  EXPECT_EQ(exitCode, 0) << second.toStdString();
  EXPECT_TRUE(second.endsWith(SweepUpdated + "\n")) << second.toStdString();
  EXPECT_TRUE(ShowsNewVersion(sensor));
  EXPECT_EQ(sensor.BootLoader().InstalledImage(), payload_);
}

namespace {

std::vector<TSweepRow> SweepRows() {
  std::vector<TSweepRow> rows;
  for (const TSweepCut cut : {PowerCut, LineCut}) {
    for (int block = 0; block < SweepBlockCount; ++block) rows.push_back({cut, block});
    rows.push_back({cut, AtFinish});
    rows.push_back({cut, InRestart});
  }
  for (int block = 0; block < SweepBlockCount; ++block) rows.push_back({Killed, block});
  return rows;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryMoment, PemuctlFirmwareSweep, ::testing::ValuesIn(SweepRows()),
                         [](const ::testing::TestParamInfo<TSweepRow>& info) {
                           std::ostringstream name;
                           name << info.param;
                           return name.str();
                         });
