// pemuctl firmware as a user runs it: the built program against a simulated sensor's boot loader on a pty.

#include "../operations/ErawFixture.h"
#include "TSimBus.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

constexpr int StartBoundMs = 5000;
// Three blocks, the finish, the 2000 ms pause and the check, with slack for a loaded machine.
constexpr int FinishBoundMs = 30000;

struct TRunResult {
  int ExitCode = -1;
  QString Out;
  QString Err;
};

class PemuctlFirmware : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    file_ = std::filesystem::path(folder_.path().toStdString()) / "new.eraw";
    WriteErawFile(file_, MakeErawFile("PEMU-1.60", payload_));
  }

  void StartBus(const TSimSensorConfig& sensor = {}) {
    // A fresh line for each run of a table.
    bus_ = std::make_unique<TSimBus>();
    sensor_ = &bus_->AddSensor(sensor);
    bus_->SetWireTime(true);
    ASSERT_TRUE(bus_->Start()) << bus_->ErrorText();
  }

  TRunResult Run(QStringList arguments) {
    arguments << "--port" << QString::fromStdString(bus_->SlavePath()) << "--address" << "1" << "--speed" << "19200";
    QProcess process;
    process.start(PEMUCTL_PROGRAM, arguments);
    TRunResult result;
    EXPECT_TRUE(process.waitForStarted(StartBoundMs));
    EXPECT_TRUE(process.waitForFinished(FinishBoundMs)) << "pemuctl did not end";
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
  }

  QString File() const { return QString::fromStdString(file_.string()); }

  const std::vector<std::uint8_t> payload_ = MakeFirmwarePayload(1009);
  QTemporaryDir folder_;
  std::filesystem::path file_;
  std::unique_ptr<TSimBus> bus_;
  TSimSensor* sensor_ = nullptr;
};

}  // namespace

TEST_F(PemuctlFirmware, GoodFile_updatesTheSensorWithAProgressBarAndPrintsTheResult) {
  StartBus();
  const TRunResult run = Run({"firmware", File(), "--json"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, "{\"result\":\"Датчик обновлён\"}\n");
  EXPECT_EQ(sensor_->BootLoader().InstalledImage(), payload_);
  EXPECT_EQ(sensor_->Values().FirmwareText, "PEMU-1.60");

  // The bar is redrawn in place after each block and ends on its own line before the result.
  EXPECT_TRUE(run.Err.contains("\r[##############----------------]  49 %  блок 1 из 3"))
      << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("\r[##############################] 100 %  блок 3 из 3\nДатчик обновлён\n"))
      << run.Err.toStdString();
  EXPECT_TRUE(run.Err.startsWith("Прибор найден\n")) << run.Err.toStdString();
}

TEST_F(PemuctlFirmware, Failures_exit1WithTheReasonAsJsonError) {
  struct TCase {
    const char* name;
    std::function<void()> prepare;  // after the line is up, before the run
    std::uint32_t hardwareType;
    const char* error;  // with %1: the file's path
    std::size_t headersSent;
  };
  const TCase cases[] = {
      {"file missing", [this] { std::filesystem::remove(file_); }, 40001,
       "Файл прошивки не принят: %1", 0},
      {"checksum broken",
       [this] {
         std::vector<std::uint8_t> file = MakeErawFile("PEMU-1.60", payload_);
         file[4] ^= 1;
         WriteErawFile(file_, file);
       },
       40001, "Файл прошивки не принят: %1", 0},
      {"hardware type 40002", [] {}, 40002, "Датчик типа 40002 не обновляется", 0},
      {"block rejected", [this] { sensor_->BootLoader().RejectBlock(2); }, 40001,
       "Ошибка обновления", 1},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    TSimSensorConfig sensor;
    sensor.HardwareType = row.hardwareType;
    StartBus(sensor);
    WriteErawFile(file_, MakeErawFile("PEMU-1.60", payload_));
    row.prepare();

    const TRunResult run = Run({"firmware", File(), "--json"});
    EXPECT_EQ(run.ExitCode, 1);
    const QString error = QString(row.error).contains("%1") ? QString(row.error).arg(File()) : QString(row.error);
    EXPECT_EQ(QJsonDocument::fromJson(run.Out.toUtf8()).object(), (QJsonObject{{"error", error}}))
        << run.Out.toStdString();
    EXPECT_EQ(sensor_->BootLoader().Requests(CMD_FW_HEADER), row.headersSent);
    EXPECT_EQ(sensor_->BootLoader().Requests(CMD_FW_FINISH), 0u);
  }
}

TEST_F(PemuctlFirmware, NoFileGiven_usageError) {
  StartBus();
  const TRunResult run = Run({"firmware"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "Команде firmware нужен файл\n");
  EXPECT_EQ(sensor_->RequestsReceived(), 0u);
}
