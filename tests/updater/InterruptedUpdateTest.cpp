// An update cut off at every step, as a kill or a power cut would (after each step the folders are flushed), and
// then any ZRUpdate run: the program folder holds one whole version whose program matches its digest file.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ProgramDigest.h"
#include "TTestProcess.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int CutExitCode = 77;
// Far above the steps of the update below; reaching it means the cut program never ends on its own.
constexpr int StepLimit = 64;
// As wide as for the updater's other runs (see UpdaterMainTest).
constexpr auto CutRunBound = std::chrono::seconds(40);
constexpr auto RepairStartBound = std::chrono::seconds(60);

const std::string NextUpdateSucceeded = "Обновление успешно завершено.";
const std::string InterruptedFinished = "Прерванное обновление завершено: установлена новая версия программы.";
const std::string PreviousRestored = "Восстановлена прежняя версия программы.";

std::optional<int> RunToEnd(const fs::path& program, const std::vector<fs::path>& arguments) {
  TTestProcess run(program, arguments);
  if (!run.IsStarted()) return std::nullopt;
  return run.WaitForExit(CutRunBound);
}

bool HasLine(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

// One program folder with version 1 of a three-file program installed, and ZRUpdate beside it. Version n: the
// program (the stand-in with "version n" appended, so it still runs), its digest file, "lib.dat" and, from version
// 2 on, "plugins/new.dat" in a folder that version 1 does not have.
class TInstallation {
 public:
  explicit TInstallation(const fs::path& root) : folder(root / "program") {
    updater = CopyUpdater(folder);
    program = CopyStandIn(folder);
    standIn = ReadTextFile(program);
    WriteVersion(folder, 1);
  }

  std::string ProgramOf(int version) const { return standIn + "version " + std::to_string(version); }

  void WriteVersion(const fs::path& target, int version) const {
    const fs::path programFile = target / program.filename();
    WriteTextFile(programFile, ProgramOf(version));
    fs::permissions(programFile, fs::status(program).permissions());
    WriteTextFile(target / DigestFileName, DigestLine(ProgramOf(version)));
    WriteTextFile(target / "lib.dat", "lib " + std::to_string(version));
    if (version > 1) WriteTextFile(target / "plugins" / "new.dat", "new " + std::to_string(version));
  }

  // The version the folder holds whole, checked file by file; nullopt for a mixed or damaged folder.
  std::optional<int> WholeVersion() const {
    const std::string lib = ReadTextFile(folder / "lib.dat");
    if (!lib.starts_with("lib ")) return std::nullopt;
    const int version = std::stoi(lib.substr(4));
    const bool whole = ReadTextFile(program) == ProgramOf(version) &&
                       CheckAgainstDigestFile(program, folder / DigestFileName) == TDigestCheck::Verified &&
                       (version > 1 ? ReadTextFile(folder / "plugins" / "new.dat") == "new " + std::to_string(version)
                                    : !fs::exists(folder / "plugins")) &&
                       !fs::exists(folder / ".zrupdate-stage") && !fs::exists(folder / ".zrupdate-previous");
    return whole ? std::optional<int>(version) : std::nullopt;
  }

  fs::path folder;
  fs::path updater;
  fs::path program;

 private:
  std::string standIn;
};

struct TCutCase {
  const char* name;
  // false: the new version ends at once with an error, for the cut run and the next one alike, so the cut also meets
  // the roll-back and a repair must not keep that version either
  bool newVersionStarts;
  bool nextRunUpdates;  // the run after the cut applies version 3; else it only restarts
};

// One row per test: each runs the update once for every cut point, which takes long under Wine.
class InterruptedUpdate : public ::testing::TestWithParam<TCutCase> {};

TEST_P(InterruptedUpdate, EveryCutLeavesOneWholeVersionAfterTheNextRun) {
  const TCutCase& row = GetParam();
  bool ranToEnd = false;
  for (int cutAt = 1; cutAt <= StepLimit && !ranToEnd; ++cutAt) {
    SCOPED_TRACE(std::string(row.name) + ", at step " + std::to_string(cutAt));
    TTempFolder temp;
    TInstallation installation(temp.Path());
    const fs::path update = temp.Path() / "update";
    installation.WriteVersion(update, 2);

    const auto cutExit =
        RunToEnd(CUT_UPDATE_PATH, {installation.folder, update, installation.program.filename(),
                                   std::to_string(cutAt), row.newVersionStarts ? "start-works" : "start-fails"});
    ASSERT_TRUE(cutExit.has_value());
    if (*cutExit != CutExitCode) {
      ranToEnd = true;
      EXPECT_EQ(*cutExit, row.newVersionStarts ? 0 : 1);
      EXPECT_EQ(installation.WholeVersion(), row.newVersionStarts ? 2 : 1);
      continue;
    }

    if (!row.newVersionStarts) {
      fs::path exitCodeFile = installation.program;
      exitCodeFile += ".exit-code";
      WriteTextFile(exitCodeFile, "127");
    }
    const fs::path nextUpdate = temp.Path() / "update3";
    std::vector<fs::path> arguments = {nextUpdate, installation.program};
    if (row.nextRunUpdates) {
      installation.WriteVersion(nextUpdate, 3);
    } else {
      arguments.push_back("justrestart");
    }
    ASSERT_EQ(RunToEnd(installation.updater, arguments), 0);

    ASSERT_TRUE(WaitForStart(installation.program, RepairStartBound).has_value()) << "the program was not started";
    const std::optional<int> version = installation.WholeVersion();
    ASSERT_TRUE(version.has_value()) << "the folder holds no whole version";
    const std::vector<std::string> log = ReadUpdateLog(installation.folder).messages;
    if (row.nextRunUpdates) {
      EXPECT_EQ(*version, 3);
      EXPECT_EQ(log.back(), NextUpdateSucceeded);
    } else {
      // Before the manifest was in place (step 1) the update had not begun; after it, it stays once it starts.
      EXPECT_EQ(*version, cutAt > 1 && row.newVersionStarts ? 2 : 1);
    }
    // The log tells which version a repaired folder holds.
    if (cutAt > 1 && !row.nextRunUpdates) {
      EXPECT_TRUE(HasLine(log, *version == 2 ? InterruptedFinished : PreviousRestored));
    }
  }
  EXPECT_TRUE(ranToEnd) << row.name << ": the update never ran to its end";
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, InterruptedUpdate,
    ::testing::Values(TCutCase{"cut, then restart", true, false}, TCutCase{"cut, then another update", true, true},
                      TCutCase{"new version cannot start: cut, also in its roll-back, then restart", false, false}));

}  // namespace
