// pemuctl firmware as a user runs it: the built program against a simulated sensor's boot loader on a pty.

#include "../operations/ErawFixture.h"
#include "TPemuctlOnBus.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <functional>

namespace {

// Three blocks, the finish, the 2000 ms pause and the check, with slack for a loaded machine.
constexpr int FinishBoundMs = 30000;

// Unlike TRunResult, this keeps the raw streams, carriage returns included, so the progress bar's
// redraws can be checked.
struct TRawRunResult {
  int ExitCode = -1;
  QString Out;
  QString Err;
};

// Before each test a good image is written as new.eraw in the test's folder. Tests may delete or
// overwrite it, and File() returns its path.
class PemuctlFirmware : public TPemuctlOnBus {
 protected:
  void SetUp() override {
    TPemuctlOnBus::SetUp();
    file_ = std::filesystem::path(folder_.path().toStdString()) / "new.eraw";
    WriteErawFile(file_, MakeErawFile("PEMU-1.60", payload_));
  }

  // The failures test calls this once per case, so sensor_ always points at the most recent
  // sensor.
  void StartBus(const TSimSensorConfig& sensor = {}) { sensor_ = &TPemuctlOnBus::StartBus({sensor}, true); }

  // The output as printed, progress bar returns and line ends included.
  TRawRunResult Run(const QStringList& arguments) {
    QProcess process;
    StartPemuctl(process, At(1, arguments), folder_.path());
    TRawRunResult result;
    // A run gets FinishBoundMs to end. A process that crashed reports exit code -1, so it cannot
    // pass the exit-code checks.
    EXPECT_TRUE(process.waitForFinished(FinishBoundMs)) << "pemuctl did not end";
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
  }

  // Declaring File here hides the base's File overloads inside this class. A name under the folder
  // needs the qualified base call.
  QString File() const { return QString::fromStdString(file_.string()); }

  // The 1009-byte payload makes the three-block image that the progress texts below count.
  const std::vector<std::uint8_t> payload_ = MakeFirmwarePayload(1009);
  std::filesystem::path file_;
  TSimSensor* sensor_ = nullptr;
};

}  // namespace

TEST_F(PemuctlFirmware, GoodFile_updatesTheSensorWithAProgressBarAndPrintsTheResult) {
  StartBus();
  const TRawRunResult run = Run({"firmware", File(), "--json"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(run.Out, "{\"result\":\"Датчик обновлён\"}\n");
  EXPECT_EQ(sensor_->BootLoader().InstalledImage(), payload_);
  EXPECT_EQ(sensor_->Values().FirmwareText, "PEMU-1.60");

  // The bar is redrawn in place after each block and ends on its own line before the result.
  EXPECT_TRUE(run.Err.contains("\r[##############----------------]  49 %  блок 1 из 3")) << run.Err.toStdString();
  // The bar ends on its own line, so the result starts a fresh one.
  EXPECT_TRUE(run.Err.contains("\r[##############################] 100 %  блок 3 из 3\nДатчик обновлён\n"))
      << run.Err.toStdString();
  EXPECT_TRUE(run.Err.startsWith("Прибор найден\n")) << run.Err.toStdString();
}

TEST_F(PemuctlFirmware, Failures_exit1WithTheReasonAsJsonError) {
  struct TCase {
    const char* name;
    // Runs after StartBus and the good file, so each case can damage just one thing.
    std::function<void()> prepare;  // after the line is up, before the run
    std::uint32_t hardwareType;
    const char* error;  // with %1: the file's path
    std::size_t headersSent;
  };
  // Three cases stop before any header is sent: a missing file, a broken checksum and the other
  // hardware type. A rejected block stops after one header. No case reaches the finish command.
  const TCase cases[] = {
      {"file missing", [this] { std::filesystem::remove(file_); }, 40001, "Файл прошивки не принят: %1", 0},
      {"checksum broken",
       [this] {
         std::vector<std::uint8_t> file = MakeErawFile("PEMU-1.60", payload_);
         // Flipping one bit of byte 4 is what breaks the checksum in this case.
         file[4] ^= 1;
         WriteErawFile(file_, file);
       },
       40001, "Файл прошивки не принят: %1", 0},
      {"hardware type 40002", [] {}, 40002, "Датчик типа 40002 не обновляется", 0},
      {"block rejected", [this] { sensor_->BootLoader().RejectBlock(2); }, 40001, "Ошибка обновления", 1},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    TSimSensorConfig sensor;
    sensor.HardwareType = row.hardwareType;
    StartBus(sensor);
    // Each case starts again from the good file, since earlier cases delete or corrupt it.
    WriteErawFile(file_, MakeErawFile("PEMU-1.60", payload_));
    row.prepare();

    const TRawRunResult run = Run({"firmware", File(), "--json"});
    EXPECT_EQ(run.ExitCode, 1);
    // Only messages holding %1 get the file's path put in.
    const QString error = QString(row.error).contains("%1") ? QString(row.error).arg(File()) : QString(row.error);
    EXPECT_EQ(QJsonDocument::fromJson(run.Out.toUtf8()).object(), (QJsonObject{{"error", error}}))
        << run.Out.toStdString();
    EXPECT_EQ(sensor_->BootLoader().Requests(CMD_FW_HEADER), row.headersSent);
    EXPECT_EQ(sensor_->BootLoader().Requests(CMD_FW_FINISH), 0u);
  }
}

TEST_F(PemuctlFirmware, WithoutAFile_theFileOfThisSensorsLastUpdate_whileItIsUnchanged) {
  TSimSensorConfig sensor;
  // The first update breaks off at its second block and leaves the sensor in its boot loader.
  sensor.FirmwareFaults.PowerCutAtBlock = 1;
  sensor.FirmwareFaults.OutageMs = 300;
  StartBus(sensor);
  const QString nothingKept =
      "Для датчика 1234567 нет запомненного файла прошивки, или файл изменился: укажите "
      "файл .eraw\n";

  // No file and no earlier update: the run is refused before any header is sent.
  TRawRunResult run = Run({"firmware"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.endsWith(nothingKept)) << run.Err.toStdString();
  EXPECT_EQ(sensor_->BootLoader().Requests(CMD_FW_HEADER), 0u);

  // The cut at the second block fails this run and leaves the sensor in its boot loader.
  run = Run({"firmware", File()});
  EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString();
  EXPECT_TRUE(sensor_->Values().BootMode);

  // The next run without a file picks up the one the failed run used, names it on stderr, and
  // finishes the update.
  run = Run({"firmware"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.contains("Файл прошивки: " + File() + "\n")) << run.Err.toStdString();
  EXPECT_TRUE(run.Err.endsWith("Датчик обновлён\n")) << run.Err.toStdString();
  EXPECT_EQ(sensor_->Values().FirmwareText, "PEMU-1.60");

  // Another image under the same name is not what the sensor was given.
  WriteErawFile(file_, MakeErawFile("PEMU-1.61", payload_));
  const std::size_t headers = sensor_->BootLoader().Requests(CMD_FW_HEADER);
  run = Run({"firmware"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_TRUE(run.Err.endsWith(nothingKept)) << run.Err.toStdString();
  // An unchanged header count proves the refusal came before any transfer.
  EXPECT_EQ(sensor_->BootLoader().Requests(CMD_FW_HEADER), headers);
}

TEST_F(PemuctlFirmware, SensorRestartsOnItsPreviousImage_exit1NamingTheVersionItReports) {
  TSimSensorConfig sensor;
  // The sensor is set to restart on its previous image, so the finish is sent once and the check
  // afterwards finds the old version.
  sensor.FirmwareFaults.RestartOnPreviousImage = true;
  StartBus(sensor);
  const TRawRunResult run = Run({"firmware", File(), "--json"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(QJsonDocument::fromJson(run.Out.toUtf8()).object(),
            (QJsonObject{{"error", "Ошибка обновления: датчик сообщает версию PEMU-1.55"}}))
      << run.Out.toStdString();
  EXPECT_FALSE(run.Err.contains("Датчик обновлён"));
  EXPECT_EQ(sensor_->BootLoader().Requests(CMD_FW_FINISH), 1u);
}

TEST_F(PemuctlFirmware, TrainingFirmware_takesTheDefaultSimulatedSensorOneVersionUp) {
  StartBus();
  // PEMU_TRAINING_FIRMWARE is a compile-time path. The test expects it to take the default
  // simulated sensor to the version above its own.
  const TRawRunResult run = Run({"firmware", QStringLiteral(PEMU_TRAINING_FIRMWARE)});
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(sensor_->Values().FirmwareText, "PEMU-1.56");
}
