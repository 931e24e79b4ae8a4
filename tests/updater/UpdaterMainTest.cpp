// ZRUpdate as a whole: the built program, copied into a program folder of its own, against stand-in programs.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TTestProcess.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Expected log messages, compared as UTF-8 text once ReadUpdateLog has removed each line's time
// stamp; the tests hold the updater to this exact wording, so a message changed in the updater has
// to change here too.
const std::string BadArguments = "Неверные параметры запуска.";
const std::string UpdateStarted = "Начало обновления.";
const std::string NoUpdateFiles = "Не найдены файлы для обновления.";
const std::string StillRunning = "Обновляемое приложение не завершилось за отведенное время.";
const std::string UpdateSucceeded = "Обновление успешно завершено.";
const std::string UpdateFailed = "Обновление завершено с ошибками.";

// Generous: only the case where the program never ends takes the updater's 10 s.
constexpr auto UpdaterRunBound = std::chrono::seconds(40);
// Wide: under Wine on a loaded machine a program given a console of its own has taken over 6 s to start.
constexpr auto StartBound = std::chrono::seconds(60);

// A new version of a program: the stand-in with bytes of its own appended, so it still runs and differs.
std::string NewVersionOf(const fs::path& program) { return ReadTextFile(program) + "new version"; }

class UpdaterMain : public ::testing::Test {
 protected:
  // Runs after the field initializers, so programFolder and updateFolder already hold their paths;
  // copying the updater creates the program folder.
  void SetUp() override {
    updater = CopyUpdater(programFolder);
    program = CopyStandIn(programFolder);
    fs::create_directories(updateFolder);
  }

  // Runs the updater with these arguments and waits up to UpdaterRunBound. EXPECT rather than
  // ASSERT lets the test go on checking files and logs, and -999 for a run that did not end can
  // never equal the 0 or -1 the tests expect.
  int RunUpdater(const std::vector<fs::path>& arguments) {
    TTestProcess run(updater, arguments);
    EXPECT_TRUE(run.IsStarted());
    const auto exitCode = run.WaitForExit(UpdaterRunBound);
    EXPECT_TRUE(exitCode.has_value()) << "ZRUpdate is still running";
    return exitCode.value_or(-999);
  }

  // The restarted stand-in's report, removed so that a later start in the same test reports afresh.
  std::optional<TStartReport> TakeStartReport() {
    auto report = WaitForStart(program, StartBound);
    fs::path file = program;
    file += ".started";
    fs::remove(file);
    return report;
  }

  void ExpectRestartedInProgramFolder(bool endedBefore) {
    const auto report = TakeStartReport();
    ASSERT_TRUE(report.has_value()) << "the program was not started again";
    // equivalent rather than ==, since the reported folder may name the same folder in another
    // spelling.
    EXPECT_TRUE(fs::equivalent(report->workingFolder, programFolder)) << PathUtf8(report->workingFolder);
    EXPECT_EQ(report->endedBefore, endedBefore);
  }

  TLogContent Log() const { return ReadUpdateLog(programFolder); }

  // temp must stay declared before the paths: members are initialized in declaration order and
  // both paths are built from temp.Path().
  TTempFolder temp;
  fs::path programFolder = temp.Path() / "program";
  fs::path updateFolder = temp.Path() / "update";
  fs::path updater;
  fs::path program;
};

// Zero arguments and one argument after argument 0. The log is deleted each round, so each round
// must produce exactly one message of its own.
TEST_F(UpdaterMain, FewerThanTwoArgumentsLogsOnceExitsMinusOneAndStartsNothing) {
  const std::vector<std::vector<fs::path>> argumentLists = {{}, {updateFolder}};
  for (const auto& arguments : argumentLists) {
    SCOPED_TRACE(arguments.size());
    fs::remove(programFolder / "UpdateLog.log");

    EXPECT_EQ(RunUpdater(arguments), -1);

    EXPECT_EQ(Log().messages, std::vector<std::string>{BadArguments});
    EXPECT_FALSE(WasStarted(program));
  }
}

// Argument 0 names a file in a decoy folder. The log must still appear beside the updater's real
// file, in programFolder, and none in the decoy folder.
TEST_F(UpdaterMain, OwnFolderComesFromTheRunningFileNotFromArgumentZero) {
  const fs::path decoyFolder = temp.Path() / "decoy";
  fs::create_directories(decoyFolder);
  TTestProcess run(updater, {updateFolder}, decoyFolder / updater.filename());
  ASSERT_TRUE(run.IsStarted());

  EXPECT_EQ(run.WaitForExit(UpdaterRunBound), -1);

  EXPECT_EQ(Log().messages, std::vector<std::string>{BadArguments});
  EXPECT_FALSE(ReadUpdateLog(decoyFolder).exists);
}

// Two bad-argument runs. The second must append after the first line, and the UTF-16 LE byte-order
// mark must be written only when the file is created, so bomCount stays 1.
TEST_F(UpdaterMain, SecondRunAppendsToTheLogWithoutASecondBom) {
  EXPECT_EQ(RunUpdater({updateFolder}), -1);
  EXPECT_EQ(RunUpdater({updateFolder}), -1);

  const TLogContent log = Log();
  EXPECT_TRUE(log.startsWithBom);
  EXPECT_EQ(log.bomCount, 1);
  EXPECT_TRUE(log.linesWellFormed);
  EXPECT_EQ(log.messages, (std::vector<std::string>{BadArguments, BadArguments}));
}

TEST_F(UpdaterMain, RestartModeWordInAnyLetterCaseRestartsInProgramFolderWithoutLogging) {
  // The update folder is missing: update mode would log and end with -1 without a restart.
  const fs::path missingFolder = temp.Path() / "no-update";
  for (const char* mode : {"justrestart", "JUSTRESTART", "JustRestart", " \tjustRestart  "}) {
    SCOPED_TRACE(mode);

    // Arguments after argument 0: update folder, program, mode word.
    EXPECT_EQ(RunUpdater({missingFolder, program, mode}), 0);

    ExpectRestartedInProgramFolder(false);
    EXPECT_FALSE(Log().exists);
  }
}

// No file at the program path: nothing can be started, yet restart mode still ends with 0 and
// writes no log.
TEST_F(UpdaterMain, RestartModeWithMissingProgramExitsZeroWithoutLogging) {
  EXPECT_EQ(RunUpdater({programFolder, programFolder / "PEMURida-missing", "justrestart"}), 0);
  EXPECT_FALSE(Log().exists);
}

TEST_F(UpdaterMain, RestartModeStartsTheProgramOnlyAfterTheRunningOneEnded) {
  TTestProcess running(program, {"hold-ms", "1000"});
  ASSERT_TRUE(running.IsStarted());

  EXPECT_EQ(RunUpdater({programFolder, program, "justrestart"}), 0);

  ExpectRestartedInProgramFolder(true);
  // Exit code 0 shows that the held instance ended by itself once its hold was over.
  EXPECT_EQ(running.WaitForExit(HolderEndBound), 0);
  EXPECT_FALSE(Log().exists);
}

// The id names a process of another program: the configurator it stood for has ended and the id was taken again.
TEST_F(UpdaterMain, RestartModeDoesNotWaitForAProcessIdThatIsNotTheProgram) {
  TTestProcess other(CopyStandIn(programFolder, "Other"), {"hold-input"});
  ASSERT_TRUE(other.IsStarted());

  EXPECT_EQ(RunUpdater({programFolder, program, "justrestart", std::to_string(other.Id())}), 0);

  ExpectRestartedInProgramFolder(false);
  EXPECT_FALSE(Log().exists);
}

// The update holds a replacement for an existing file and a file in new nested folders. The
// program runs 700 ms longer, so nothing may be moved in before it ends.
TEST_F(UpdaterMain, UpdateModeMovesTheFolderInAfterTheProgramEndedAndRestartsIt) {
  WriteTextFile(updateFolder / "PEMURida.ini", "new");
  WriteTextFile(updateFolder / "help" / "ru" / "index.html", "<html/>");
  WriteTextFile(programFolder / "PEMURida.ini", "old");
  TTestProcess running(program, {"hold-ms", "700"});
  ASSERT_TRUE(running.IsStarted());

  EXPECT_EQ(RunUpdater({updateFolder, program}), 0);

  ExpectRestartedInProgramFolder(true);
  EXPECT_EQ(ReadTextFile(programFolder / "PEMURida.ini"), "new");
  EXPECT_EQ(ReadTextFile(programFolder / "help" / "ru" / "index.html"), "<html/>");
  // Files are moved out of the update folder, while the emptied folders stay behind.
  EXPECT_FALSE(fs::exists(updateFolder / "PEMURida.ini"));
  EXPECT_TRUE(fs::is_directory(updateFolder / "help" / "ru"));

  TLogContent log = Log();
  EXPECT_TRUE(log.linesWellFormed);
  // Four lines: start, one copy line per file, success.
  ASSERT_EQ(log.messages.size(), 4u);
  EXPECT_EQ(log.messages.front(), UpdateStarted);
  EXPECT_EQ(log.messages.back(), UpdateSucceeded);
  // Copy lines come in no fixed order, so the two middle lines are compared sorted.
  EXPECT_EQ(Sorted({log.messages.begin() + 1, log.messages.end() - 1}),
            Sorted({Copied(updateFolder / "PEMURida.ini"), Copied(updateFolder / "help" / "ru" / "index.html")}));
  EXPECT_EQ(running.WaitForExit(HolderEndBound), 0);
}

TEST_F(UpdaterMain, UpdateFolderArgumentLosesTrailingQuoteBackslashAndBlanks) {
  struct TCase {
    const char* name;
    std::string before;
    std::string after;
  };
  // before goes in front of the folder's UTF-8 path and after goes behind it. The first case, for
  // example, gives the folder path followed by a backslash and a quote, and the updater must still
  // find the folder.
  const TCase cases[] = {
      {"backslash and quote, as a quoted folder ending in a backslash arrives", "", "\\\""},
      {"quote alone", "", "\""},
      {"backslash alone", "", "\\"},
      {"surrounding blanks", "  \t", " "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Deleted each round, so the log holds only this round's three lines.
    fs::remove(programFolder / "UpdateLog.log");
    // The case name is written as the file's content, so the copy checked below belongs to this
    // round.
    WriteTextFile(updateFolder / "new.txt", c.name);
    const fs::path argument = Utf8Path(c.before + PathUtf8(updateFolder) + c.after);

    EXPECT_EQ(RunUpdater({argument, program}), 0);

    EXPECT_EQ(Log().messages,
              (std::vector<std::string>{UpdateStarted, Copied(updateFolder / "new.txt"), UpdateSucceeded}));
    EXPECT_EQ(ReadTextFile(programFolder / "new.txt"), c.name);
    ExpectRestartedInProgramFolder(false);
  }
}

// A missing update folder gives three lines: start, the no-files message, then the folder's path
// on a line of its own. The exit code is -1 and nothing is restarted.
TEST_F(UpdaterMain, MissingUpdateFolderLogsMessageAndPathExitsMinusOneWithoutRestart) {
  const fs::path missingFolder = temp.Path() / "no-update";

  EXPECT_EQ(RunUpdater({missingFolder, program}), -1);

  EXPECT_EQ(Log().messages, (std::vector<std::string>{UpdateStarted, NoUpdateFiles, PathUtf8(missingFolder)}));
  EXPECT_FALSE(WasStarted(program));
}

// Twelve nested folders, d1 to d12, below the update folder. The run is logged as failed with no
// copy line, the file stays where it is, and the program is still restarted with exit code 0.
TEST_F(UpdaterMain, FolderTwelveLevelsDeepEndsWithErrorsAndStillRestarts) {
  fs::path folder = updateFolder;
  for (int level = 1; level <= 12; ++level) folder /= Numbered("d", level);
  WriteTextFile(folder / "deep.txt", "deep");

  EXPECT_EQ(RunUpdater({updateFolder, program}), 0);

  EXPECT_EQ(Log().messages, (std::vector<std::string>{UpdateStarted, UpdateFailed}));
  EXPECT_TRUE(fs::exists(folder / "deep.txt"));
  ExpectRestartedInProgramFolder(false);
}

TEST_F(UpdaterMain, FailedCopyKeepsSourceEndsWithErrorsAndStillRestarts) {
  WriteTextFile(updateFolder / "PEMURida.ini", "new");
  // A folder standing at the destination's name makes the copy fail.
  fs::create_directories(programFolder / "PEMURida.ini");

  EXPECT_EQ(RunUpdater({updateFolder, program}), 0);

  // The failure line names both source and destination, in quotes.
  EXPECT_EQ(Log().messages,
            (std::vector<std::string>{UpdateStarted,
                                      "Не удалось скопировать файл из \"" + PathUtf8(updateFolder / "PEMURida.ini") +
                                          "\" в \"" + PathUtf8(programFolder / "PEMURida.ini") + "\"",
                                      UpdateFailed}));
  // The source stays in the update folder after a failed copy.
  EXPECT_EQ(ReadTextFile(updateFolder / "PEMURida.ini"), "new");
  ExpectRestartedInProgramFolder(false);
}

// The update carries a new program file and a PEMURida.sha256 line that matches it.
TEST_F(UpdaterMain, NewProgramMatchingItsDigestReplacesTheOldOneAndIsStarted) {
  const std::string newProgram = NewVersionOf(program);
  WriteTextFile(updateFolder / program.filename(), newProgram);
  // The installed program's permissions go with the new file so that it can run where execute bits
  // count.
  fs::permissions(updateFolder / program.filename(), fs::status(program).permissions());
  WriteTextFile(updateFolder / "PEMURida.sha256", DigestLine(newProgram));

  EXPECT_EQ(RunUpdater({updateFolder, program}), 0);

  ExpectRestartedInProgramFolder(false);
  EXPECT_EQ(ReadTextFile(program), newProgram);
  EXPECT_EQ(ReadTextFile(programFolder / "PEMURida.sha256"), DigestLine(newProgram));
  // Every file is moved out, the digest file included.
  EXPECT_TRUE(fs::is_empty(updateFolder));
  EXPECT_EQ(Log().messages.back(), UpdateSucceeded);
  // Neither the stage nor the previous version is left behind; the lock file stays for the next run.
  for (const auto& entry : fs::directory_iterator(programFolder)) {
    const std::string name = PathUtf8(entry.path().filename());
    // Entries whose names start with a dot may only be the lock file.
    EXPECT_TRUE(name.front() != '.' || name == ".zrupdate-lock") << name;
  }
}

// The digest matches other content, not the file in the update. The installed program stays and is
// started, the digest file is not installed, and the damaged file stays in the update folder.
TEST_F(UpdaterMain, NewProgramNotMatchingItsDigestIsNotInstalledAndTheOldOneStarts) {
  const std::string installed = ReadTextFile(program);
  WriteTextFile(updateFolder / program.filename(), "damaged program");
  WriteTextFile(updateFolder / "PEMURida.sha256", DigestLine(NewVersionOf(program)));

  EXPECT_EQ(RunUpdater({updateFolder, program}), 0);

  ExpectRestartedInProgramFolder(false);
  EXPECT_EQ(ReadTextFile(program), installed);
  EXPECT_FALSE(fs::exists(programFolder / "PEMURida.sha256"));
  EXPECT_EQ(ReadTextFile(updateFolder / program.filename()), "damaged program");
  const std::vector<std::string> log = Log().messages;
  // Five lines: start, two copy lines in either order, a mismatch line that names the installed
  // program's path, then failure.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(Sorted({log[1], log[2]}),
            Sorted({Copied(updateFolder / program.filename()), Copied(updateFolder / "PEMURida.sha256")}));
  EXPECT_EQ(log[3], "Файл \"" + PathUtf8(program) + "\" не совпадает со своей контрольной суммой");
  EXPECT_EQ(log[4], UpdateFailed);
}

// The new program matches its digest and is installed, but fails at once on its first start. The
// updater then logs that it could not start it, puts the previous version back and leaves the new
// file in the update folder.
TEST_F(UpdaterMain, NewVersionThatEndsAtOnceWithAnErrorIsReplacedByThePreviousOne) {
  const std::string installed = ReadTextFile(program);
  const std::string newProgram = NewVersionOf(program);
  WriteTextFile(updateFolder / program.filename(), newProgram);
  fs::permissions(updateFolder / program.filename(), fs::status(program).permissions());
  WriteTextFile(updateFolder / "PEMURida.sha256", DigestLine(newProgram));
  // Both versions read it: the new one ends at once as if a library were missing, and so would the old one.
  fs::path exitCodeFile = program;
  exitCodeFile += ".exit-code";
  WriteTextFile(exitCodeFile, "127");

  EXPECT_EQ(RunUpdater({updateFolder, program}), 0);

  // Compared as truth values: a program file's bytes make no readable message.
  EXPECT_TRUE(ReadTextFile(program) == installed);
  EXPECT_FALSE(fs::exists(programFolder / "PEMURida.sha256"));
  EXPECT_TRUE(ReadTextFile(updateFolder / program.filename()) == newProgram);
  const std::vector<std::string> log = Log().messages;
  // Only the last three lines are fixed, checked from the end.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "Не удалось запустить \"" + PathUtf8(program) + "\"");
  EXPECT_EQ(log[log.size() - 2], "Восстановлена прежняя версия программы.");
  EXPECT_EQ(log.back(), UpdateFailed);
  // The previous version is started again once it is back.
  ExpectRestartedInProgramFolder(false);
}

// Only the updater that runs is never replaced; its file in the update goes once the update is committed.
TEST_F(UpdaterMain, OwnFileInTheUpdateIsNotCopiedAndGoesOnlyAfterTheCommit) {
  // Two rounds in the same folders: first with a digest that does not match, then with one that
  // does. The updater's own file must never change. A file of the same name in a subfolder is an
  // ordinary file, installed only when the update commits.
  const std::string installedUpdater = ReadTextFile(updater);
  const std::string installedProgram = ReadTextFile(program);
  for (const bool digestMatches : {false, true}) {
    SCOPED_TRACE(digestMatches ? "update committed" : "update refused");
    const std::string newProgram = NewVersionOf(program);
    WriteTextFile(updateFolder / updater.filename(), "new updater");
    WriteTextFile(updateFolder / "tools" / updater.filename(), "a tool of that name");
    WriteTextFile(updateFolder / program.filename(), newProgram);
    fs::permissions(updateFolder / program.filename(), fs::status(program).permissions());
    // DigestLine("other") describes different content, so the first round's check fails.
    WriteTextFile(updateFolder / "PEMURida.sha256", DigestLine(digestMatches ? newProgram : "other"));

    EXPECT_EQ(RunUpdater({updateFolder, program}), 0);
    ExpectRestartedInProgramFolder(false);

    EXPECT_TRUE(ReadTextFile(updater) == installedUpdater);
    // The update's copy of the updater is removed only once the update commits; when the update is
    // refused it stays.
    EXPECT_EQ(fs::exists(updateFolder / updater.filename()), !digestMatches);
    EXPECT_TRUE(ReadTextFile(program) == (digestMatches ? newProgram : installedProgram));
    // Empty text means the file is missing, because ReadTextFile gives empty text for a file it
    // cannot read.
    EXPECT_EQ(ReadTextFile(programFolder / "tools" / updater.filename()), digestMatches ? "a tool of that name" : "");
  }
}

// Two updaters start on one program folder, each with twenty files that hold its own folder's
// name. The folder lock makes them run one after the other. Afterwards every installed file holds
// one name, both update folders are empty and the log shows two successes.
TEST_F(UpdaterMain, TwoUpdatesAtOnceRunOneAfterTheOtherAndLeaveOneWholeVersion) {
  constexpr int FileCount = 20;
  const fs::path updateFolders[] = {temp.Path() / "update2", temp.Path() / "update3"};
  for (const fs::path& folder : updateFolders)
    for (int file = 0; file < FileCount; ++file)
      WriteTextFile(folder / Numbered("file", file), PathUtf8(folder.filename()));

  {
    // Both are started before either is waited on, so their runs can overlap.
    TTestProcess first(updater, {updateFolders[0], program});
    TTestProcess second(updater, {updateFolders[1], program});
    ASSERT_TRUE(first.IsStarted() && second.IsStarted());
    EXPECT_EQ(first.WaitForExit(UpdaterRunBound), 0);
    EXPECT_EQ(second.WaitForExit(UpdaterRunBound), 0);
  }

  // Which update comes last is not fixed. file0 sets the expected content, and a mix of both
  // versions fails the loop below.
  const std::string version = ReadTextFile(programFolder / "file0");
  for (int file = 1; file < FileCount; ++file)
    EXPECT_EQ(ReadTextFile(programFolder / Numbered("file", file)), version);
  for (const fs::path& folder : updateFolders) EXPECT_TRUE(fs::is_empty(folder)) << PathUtf8(folder);
  const std::vector<std::string> log = Log().messages;
  EXPECT_EQ(std::count(log.begin(), log.end(), UpdateSucceeded), 2);
}

// Wide arguments on Windows, UTF-8 bytes on Linux: either way no character of a path may be lost.
TEST_F(UpdaterMain, CyrillicFoldersAreCopiedLoggedAndUsedAsWorkingFolder) {
  const fs::path cyrillicProgramFolder = temp.Path() / Utf8Path("Программа");
  const fs::path cyrillicUpdateFolder = temp.Path() / Utf8Path("Обновление");
  WriteTextFile(cyrillicUpdateFolder / Utf8Path("Настройки.ini"), "new");
  updater = CopyUpdater(cyrillicProgramFolder);

  EXPECT_EQ(RunUpdater({cyrillicUpdateFolder, program}), 0);

  EXPECT_EQ(ReadTextFile(cyrillicProgramFolder / Utf8Path("Настройки.ini")), "new");
  EXPECT_EQ(ReadUpdateLog(cyrillicProgramFolder).messages,
            (std::vector<std::string>{UpdateStarted, Copied(cyrillicUpdateFolder / Utf8Path("Настройки.ini")),
                                      UpdateSucceeded}));
  const auto report = TakeStartReport();
  ASSERT_TRUE(report.has_value()) << "the program was not started again";
  EXPECT_TRUE(fs::equivalent(report->workingFolder, cyrillicProgramFolder)) << PathUtf8(report->workingFolder);
}

// Takes the updater's whole 10 s wait.
TEST_F(UpdaterMain, ProgramThatDoesNotEndInTimeGetsNothingCopiedButIsStartedAnyway) {
  WriteTextFile(updateFolder / "PEMURida.ini", "new");
  WriteTextFile(programFolder / "PEMURida.ini", "old");
  TTestProcess running(program, {"hold-input"});
  ASSERT_TRUE(running.IsStarted());

  EXPECT_EQ(RunUpdater({updateFolder, program}), 0);

  EXPECT_EQ(Log().messages, (std::vector<std::string>{UpdateStarted, StillRunning, UpdateFailed}));
  EXPECT_EQ(ReadTextFile(programFolder / "PEMURida.ini"), "old");
  EXPECT_EQ(ReadTextFile(updateFolder / "PEMURida.ini"), "new");
  ExpectRestartedInProgramFolder(false);
  running.CloseInput();
  EXPECT_EQ(running.WaitForExit(HolderEndBound), 0);
}

}  // namespace
