// The start-up checks against real files and real processes: the single-instance lock held by another process,
// the program file's digest, the crash report of a process that dies of a fault, the version, and the sweep of
// temporaries that crashed saves left.

#include "AtomicFile.h"
#include "IntegrityCheck.h"
#include "InterruptedUpdate.h"
#include "LeftoverSaves.h"
#include "ProgramVersion.h"
#include "TSingleInstance.h"
#include "TStagedUpdate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int ProcessBoundMs = 10000;
// TryAcquire waits 500 ms; the rest is slack for a loaded machine.
constexpr int RefusalBoundMs = 3000;

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SingleInstance, SecondCopyIsRefusedUntilTheHolderDies_thenTakesTheLockOver) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess holder;
  holder.start(STARTUP_HELPER, {"lock", folder.path()});
  ASSERT_TRUE(holder.waitForReadyRead(ProcessBoundMs)) << "the holder did not take the lock";
  ASSERT_EQ(holder.readLine().trimmed(), "locked");

  TSingleInstance second(folder.path());
  QElapsedTimer waited;
  waited.start();
  EXPECT_FALSE(second.TryAcquire());
  EXPECT_LT(waited.elapsed(), RefusalBoundMs);

  holder.kill();  // SIGKILL: the lock file stays behind
  ASSERT_TRUE(holder.waitForFinished(ProcessBoundMs));
  ASSERT_TRUE(QFile::exists(QDir(folder.path()).filePath("PEMURidaBaseMutex.lock")));
  EXPECT_TRUE(second.TryAcquire()) << "a dead owner's lock must not block the next start";
}

TEST(SingleInstance, ReleasedWhenTheOwnerGoes) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  {
    TSingleInstance first(folder.path());
    ASSERT_TRUE(first.TryAcquire());
    TSingleInstance second(folder.path());
    EXPECT_FALSE(second.TryAcquire());
  }
  TSingleInstance next(folder.path());
  EXPECT_TRUE(next.TryAcquire());
}

// Where the lock goes without a folder given: the temp folder is shared by every user of the machine, who could
// take the lock's name first; Qt's private runtime folder, else the user's cache folder, are not.
TEST(SingleInstance, DefaultLockIsNeverInTheSharedTempFolder) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString temp = folder.filePath("tmp");
  const QString cache = folder.filePath("cache");
  ASSERT_TRUE(QDir().mkpath(temp));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("XDG_RUNTIME_DIR");
  environment.insert("TMPDIR", temp);
  environment.insert("XDG_CACHE_HOME", cache);
  const auto lockFolder = [&environment]() {
    QProcess helper;
    helper.setProcessEnvironment(environment);
    helper.start(STARTUP_HELPER, {"where", "-"});
    return helper.waitForFinished(ProcessBoundMs) ? QString::fromLocal8Bit(helper.readAllStandardOutput().trimmed())
                                                  : QString();
  };

  const QString runtimeFolder = QFileInfo(lockFolder()).absoluteFilePath();
  EXPECT_EQ(QFileInfo(runtimeFolder).absolutePath(), QFileInfo(temp).absoluteFilePath())
      << "a runtime folder of its own in the temp folder, not the temp folder itself: "
      << runtimeFolder.toStdString();
  EXPECT_EQ(QFile::permissions(runtimeFolder).toInt() & 0x0077, 0) << "no access for group and others";

  if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  // Someone else made the runtime folder first: Qt refuses it.
  ASSERT_EQ(chown(QFile::encodeName(runtimeFolder).constData(), 65534, 65534), 0);
  EXPECT_EQ(QFileInfo(lockFolder()).absoluteFilePath(), QFileInfo(cache).absoluteFilePath());
}

TEST(IntegrityCheck, ProgramAgainstItsDigestFile) {
  // SHA-256 of "abc".
  const QByteArray abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  QByteArray otherDigest = abc;
  otherDigest[0] = 'c';
  struct TCase {
    const char* Name;
    bool ProgramPresent;
    std::optional<QByteArray> Digest;
    TIntegrity Expected;
  };
  const TCase cases[] = {
      {"developer build: no digest file", true, std::nullopt, TIntegrity::NoDigestFile},
      {"sha256sum line", true, abc + "  PEMURida\n", TIntegrity::Verified},
      {"upper case, binary mark, CRLF", true, abc.toUpper() + " *PEMURida\r\n", TIntegrity::Verified},
      {"digest alone", true, abc, TIntegrity::Verified},
      {"another file's digest", true, otherDigest + "  PEMURida\n", TIntegrity::Mismatch},
      {"63 digits", true, abc.left(63) + "  PEMURida\n", TIntegrity::DigestMalformed},
      {"digest glued to text", true, abc + "PEMURida\n", TIntegrity::DigestMalformed},
      {"empty digest file", true, QByteArray(), TIntegrity::DigestMalformed},
      {"program file gone", false, abc + "  PEMURida\n", TIntegrity::ProgramUnreadable},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath("PEMURida");
    if (c.ProgramPresent) WriteFile(program, "abc");
    if (c.Digest) WriteFile(folder.filePath("PEMURida.sha256"), *c.Digest);
    EXPECT_EQ(CheckProgramIntegrity(program), c.Expected);
  }
}

// Made by the updater itself, so the start-up and ZRUpdate cannot drift apart on what a half-done update looks like.
TEST(InterruptedUpdate, PendingOnlyOnceTheStagedSetIsSealedOrItsRollBackHasBegun) {
  enum class TState { Nothing, StagedNotSealed, Sealed, RollBackBegun };
  const std::pair<TState, bool> cases[] = {
      {TState::Nothing, false},
      {TState::StagedNotSealed, false},
      {TState::Sealed, true},
      {TState::RollBackBegun, true},
  };
  for (const auto& [state, pending] : cases) {
    SCOPED_TRACE(static_cast<int>(state));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteFile(folder.filePath("new.dat"), "new");
    const std::filesystem::path programFolder = QFile::encodeName(folder.filePath("program")).toStdString();
    ASSERT_TRUE(QDir().mkpath(folder.filePath("program")));
    TStagedUpdate staged(programFolder);
    if (state != TState::Nothing) {
      ASSERT_TRUE(staged.Open());
      ASSERT_TRUE(staged.Stage(QFile::encodeName(folder.filePath("new.dat")).toStdString(), "new.dat"));
    }
    if (state == TState::Sealed) {
      ASSERT_TRUE(staged.Seal());
    }
    if (state == TState::RollBackBegun) {
      WriteFile(QDir(folder.filePath("program")).filePath(QString(StageFolderName) + "/" + RollBackJournalName), "");
    }

    EXPECT_EQ(InterruptedUpdatePending(folder.filePath("program")), pending);
  }
}

TEST(CrashHandler, FaultLeavesAReportAndTheProcessStillDies) {
  struct TCase {
    const char* Name;
    bool ProgramFolderWritable;
  };
  for (const TCase c : {TCase{"in the program folder", true}, TCase{"in the temp folder", false}}) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString programFolder = root.filePath("program");
    const QString tempFolder = root.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(tempFolder));
    // A folder that does not exist is as unwritable as a read-only one, also for root.
    if (c.ProgramFolderWritable) {
      ASSERT_TRUE(QDir().mkpath(programFolder));
    }

    QProcess crasher;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tempFolder);
    crasher.setProcessEnvironment(environment);
    crasher.start(STARTUP_HELPER, {"crash", programFolder});
    ASSERT_TRUE(crasher.waitForFinished(ProcessBoundMs));
    EXPECT_EQ(crasher.exitStatus(), QProcess::CrashExit);

    const QDir reportFolder(c.ProgramFolderWritable ? programFolder : tempFolder);
    const QStringList reports = reportFolder.entryList({"PEMURida-crash-*.txt"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QByteArray report = ReadFile(reportFolder.filePath(reports[0]));
    EXPECT_TRUE(report.contains("Signal: 11 (SIGSEGV)")) << report.toStdString();
    EXPECT_TRUE(report.contains("Version: " BUILT_VERSION "\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("Backtrace:\n")) << report.toStdString();
  }
}

TEST(ProgramVersion, FileVersionTexts) {
  struct TCase {
    const char* Text;
    unsigned Major, Minor, Release;
  };
  const TCase cases[] = {
      {"1.5.3.117", 1, 5, 3},       {"2.0", 2, 0, 0},     {"7", 7, 0, 0},
      {"1.x.3", 1, 0, 0},           {"garbage", 0, 0, 0}, {"", 0, 0, 0},
      {"99999999999.1.1", 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TProgramVersion version = ParseFileVersion(QString::fromLatin1(c.Text));
    EXPECT_EQ(version.Major, c.Major);
    EXPECT_EQ(version.Minor, c.Minor);
    EXPECT_EQ(version.Release, c.Release);
  }
  const TProgramVersion built = ProgramVersion();
  EXPECT_EQ(QString("%1.%2.%3").arg(built.Major).arg(built.Minor).arg(built.Release), BUILT_VERSION);
}

// A save that a crash cut short leaves its temporary file; the next start removes those in the folders the
// program saves into, and only there.
TEST(LeftoverSaves, TemporariesOfEndedSavesGoFromTheSettingsAndWorkFolders) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QDir root(work.path());
  const QStringList swept = {"config", "Tare", "PASS", "Profile"};
  for (const QString& folder : swept + QStringList{"Other"}) ASSERT_TRUE(root.mkpath(folder));
  const auto path = [&](const QString& relative) {
    return std::filesystem::path(root.filePath(relative).toStdString());
  };

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The temporaries a crash mid-save would leave, named by this process.
    for (const QString& folder : swept + QStringList{"Other"})
      if (FILE* leftover = std::fopen(TemporaryPathBeside(path(folder + "/saved")).c_str(), "w"))
        std::fclose(leftover);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  const QString previous = QDir::currentPath();
  QDir::setCurrent(work.path());
  RemoveLeftoverSaves(root.filePath("config/PEMURida.ini"));
  QDir::setCurrent(previous);
  for (const QString& folder : swept) EXPECT_TRUE(QDir(root.filePath(folder)).isEmpty()) << folder.toStdString();
  EXPECT_EQ(QDir(root.filePath("Other")).entryList(QDir::Files).size(), 1);
}

}  // namespace

// QProcess wants an application object; the tests run no event loop and wait with bounds instead.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
