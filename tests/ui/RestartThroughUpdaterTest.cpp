#include "RestartThroughUpdater.h"
#include "TReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr auto StartBound = std::chrono::seconds(15);
constexpr auto SlowCloseBound = std::chrono::seconds(40);
constexpr auto FilePollStep = std::chrono::milliseconds(10);

QString ToQString(const fs::path& path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

fs::path WithSuffix(fs::path path, const char* suffix) {
  path += suffix;
  return path;
}

bool WaitForFile(const fs::path& file, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(FilePollStep);
  }
  return true;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::string UniqueName() { return QUuid::createUuid().toString(QUuid::Id128).left(16).toStdString(); }

// A program folder of its own with blanks in its name, as under "Program Files"; removed at the end.
class RestartThroughUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(programFolder); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root = fs::temp_directory_path() / ("pemu_app_restart_" + UniqueName());
  fs::path programFolder = root / "Program Files (x86)" / "PEMU Rida";
};

TEST_F(RestartThroughUpdaterTest, MissingUpdaterMakesTheRequestFailQuietly) {
  EXPECT_FALSE(RestartThroughUpdater(ToQString(programFolder), ToQString(programFolder / "PEMURida"),
                                     QCoreApplication::applicationPid()));
}

// Takes the stand-in's 11 s.
TEST_F(RestartThroughUpdaterTest, ProgramThatClosesSlowlyIsStartedAgainInItsFolderOnlyAfterItEnded) {
  fs::copy_file(ZRUPDATE_PATH, programFolder / ZRUPDATE_FILE_NAME);
  // The stand-in plays the configurator: it runs a while after asking, as the window closes, and here longer than
  // the 10 s a program named only by its path gets.
  const fs::path program = programFolder / ("PEMURida_" + UniqueName() + fs::path(STANDIN_PATH).extension().string());
  fs::copy_file(STANDIN_PATH, program);
  qint64 programProcessId = 0;
  ASSERT_TRUE(QProcess::startDetached(ToQString(program), {QStringLiteral("hold-ms"), QStringLiteral("11000")},
                                      QString(), &programProcessId));

  // A trailing separator, as a caller may pass the folder, must not matter.
  EXPECT_TRUE(
      RestartThroughUpdater(ToQString(programFolder) + QStringLiteral("/"), ToQString(program), programProcessId));

  const fs::path report = WithSuffix(program, ".started");
  ASSERT_TRUE(WaitForFile(report, SlowCloseBound)) << "the program was not started again";
  std::ifstream lines(report);
  std::string workingFolder;
  std::string state;
  std::getline(lines, workingFolder);
  std::getline(lines, state);
  EXPECT_TRUE(fs::equivalent(fs::path(std::u8string(workingFolder.begin(), workingFolder.end())), programFolder))
      << workingFolder;
  EXPECT_EQ(state, "ended-before");
  // Restart mode logs only trouble.
  EXPECT_FALSE(fs::exists(programFolder / "UpdateLog.log"));
}

// An installed program: ZRUpdate's folder takes no files. The program it restarts lies elsewhere only so the
// stand-in can leave its report.
TEST_F(RestartThroughUpdaterTest, ReadOnlyProgramFolder_restartsInTheCallersFolderAndLogsInTheUsersFolder) {
  fs::copy_file(ZRUPDATE_PATH, programFolder / ZRUPDATE_FILE_NAME);
  const fs::path runFolder = root / "run";
  fs::create_directories(runFolder);
  const fs::path program = runFolder / ("PEMURida_" + UniqueName() + fs::path(STANDIN_PATH).extension().string());
  fs::copy_file(STANDIN_PATH, program);
  const TReadOnlyFolder readOnly(ToQString(programFolder));
  if (!readOnly.Holds()) GTEST_SKIP() << ReadOnlyFolderUnavailable;

  EXPECT_TRUE(
      RestartThroughUpdater(ToQString(programFolder), ToQString(program), QCoreApplication::applicationPid()));
  const fs::path report = WithSuffix(program, ".started");
  ASSERT_TRUE(WaitForFile(report, StartBound)) << "the program was not started again";
  std::ifstream lines(report);
  std::string workingFolder;
  std::getline(lines, workingFolder);
  // The per-sensor folders go under the working folder: the caller's stays.
  EXPECT_TRUE(fs::equivalent(fs::path(std::u8string(workingFolder.begin(), workingFolder.end())), fs::current_path()))
      << workingFolder;

  // A call it cannot act on is still logged, in the user's folder.
  const fs::path configHome = root / "config";
  QProcess updater;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ToQString(configHome));
  updater.setProcessEnvironment(environment);
  updater.start(ToQString(programFolder / ZRUPDATE_FILE_NAME), {QStringLiteral("only-one-argument")});
  ASSERT_TRUE(updater.waitForFinished(std::chrono::milliseconds(StartBound).count()));
  EXPECT_EQ(updater.exitCode(), 255) << "exit code -1";
  const std::string log = ReadFile(configHome / "PEMURida" / "UpdateLog.log");
  EXPECT_EQ(log.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(log.find(Utf16Le(u"\tНеверные параметры запуска.\r\n")), std::string::npos);
  EXPECT_FALSE(fs::exists(programFolder / "UpdateLog.log"));
}

}  // namespace
