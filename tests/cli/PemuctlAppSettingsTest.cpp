// pemuctl reads the window's settings file next to its own program file: a copy of pemuctl in a folder of its own
// with a "PEMURida.ini" beside it, as the two programs are installed together.

#include "PemuctlProcess.h"
#include "TSimBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Each test gets a fresh temporary folder holding a copy of the built pemuctl under a folder name
// with a space, and the settings file is written beside that copy.
class PemuctlAppSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
    // QFile::copy does not overwrite, so this relies on folder_ being new for each test.
    ASSERT_TRUE(QFile::copy(PEMUCTL_PROGRAM, Program()));
  }

  QString ProgramFolder() const { return folder_.filePath("PEMU Rida"); }
  QString Program() const { return QDir(ProgramFolder()).filePath("pemuctl"); }

  // WriteOnly truncates, so a second call replaces the whole file rather than adding to it.
  void WriteSettingsFile(const QByteArray& text) {
    QFile file(QDir(ProgramFolder()).filePath("PEMURida.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // The copy, started from the temporary folder (its PASS folder, none here).
  TRunResult RunCopy(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder_.path());
    process.start(Program(), arguments);
    EXPECT_TRUE(process.waitForStarted(PemuctlStartBoundMs));
    return FinishPemuctl(process);
  }

  QTemporaryDir folder_;
};

TEST_F(PemuctlAppSettings, Ports_appendsTheExtraPortsOfTheSettingsFile) {
  const QString simulator = folder_.filePath("sim tty");
  // The list has spaces around its semicolons and ends with one; the path with a space must come
  // through whole, and the empty tail must add no port.
  WriteSettingsFile("[COMMON]\nLanguage=russian\n[COMUNICATION]\nCOM=ttyS0\nExtraPorts=" + simulator.toUtf8() +
                    " ; /dev/pemu-bench ;\n");
  const TRunResult run = RunCopy({"ports", "--json"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.join('\n').toStdString();
  ASSERT_EQ(run.Out.size(), 1);
  const QJsonArray ports = Json(run.Out[0]).toArray();
  // The extra ports come last, in the file's order, after any others pemuctl lists.
  ASSERT_GE(ports.size(), 2);
  EXPECT_EQ(ports[ports.size() - 2].toString(), simulator);
  EXPECT_EQ(ports[ports.size() - 1].toString(), "/dev/pemu-bench");

  const TRunResult text = RunCopy({"ports"});
  EXPECT_EQ(text.ExitCode, 0);
  EXPECT_TRUE(text.Out.contains(simulator)) << text.Out.join('\n').toStdString();
}

TEST_F(PemuctlAppSettings, DefaultSensorPasswordComesFromTheSettingsFile_andIsNeverPrinted) {
  TSimBus bus;
  TSimSensorConfig config;
  config.Address = 3;
  config.Settings.Address = 3;
  TSimSensor& sensor = bus.AddSensor(config);
  ASSERT_TRUE(bus.Start()) << bus.ErrorText();
  sensor.SetPassword("fleet123");
  const QStringList write = {
      "write-settings", "AverageTime=30", "--port", QString::fromStdString(bus.SlavePath()), "--address", "3",
      "--speed",        "19200",          "--json"};

  // The simulated sensor's password is changed first, so the same write is refused until the
  // settings file supplies it; exit code 1 versus 0 tells the two runs apart.
  const TRunResult builtIn = RunCopy(write);
  EXPECT_EQ(builtIn.ExitCode, 1) << "without the setting the built-in default is tried and refused";

  WriteSettingsFile("[COMMON]\nDefaultSensorPassword=fleet123\n");
  const TRunResult configured = RunCopy(write);
  EXPECT_EQ(configured.ExitCode, 0) << configured.Err.join('\n').toStdString();
  EXPECT_EQ(sensor.Values().AverageTime, 30);
  // Neither run may echo the password on either stream.
  EXPECT_FALSE((builtIn.Out + builtIn.Err + configured.Out + configured.Err).join(' ').contains("fleet123"));
}

}  // namespace
