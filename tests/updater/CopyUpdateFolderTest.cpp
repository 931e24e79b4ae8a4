/*
 * Runs TUpdater::CopyUpdateFolder over temporary update and program folders and checks what ends
 * up in each, what the updater logs, and whether the new program is started. Each test gets fresh
 * folders; Copy wraps the call with a start callback that counts starts and returns a chosen
 * result, and Tree lists a folder's contents for whole-set comparison. Files that are installed
 * leave the update folder, while its folders stay. The cases cover skipped names, the depth limit,
 * file/folder clashes, links, read-only files, restoring after a failed start, the digest check,
 * and refused source folders.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform.h"
#include "Sha256.h"
#include "TUpdater.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Every file and folder below `folder`, relative, folders ending in "/"; the log is left out.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Paths are taken relative to the folder in generic form, so separators are '/' on every
    // platform; the UTF-8 bytes are then copied into a std::string.
    const std::u8string relative = fs::relative(entry.path(), folder).generic_u8string();
    std::string name(relative.begin(), relative.end());
    // This matches only at the top level: a log of that name in a subfolder would appear as
    // "sub/UpdateLog.log".
    if (name == "UpdateLog.log") continue;
    entries.insert(entry.is_directory() ? name + "/" : name);
  }
  return entries;
}

// The log line written when a file cannot be copied, with both paths quoted.
std::string CopyFailed(const fs::path& source, const fs::path& destination) {
  return "Не удалось скопировать файл из \"" + PathUtf8(source) + "\" в \"" + PathUtf8(destination) + "\"";
}

class CopyUpdateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both folders exist before every test, so a test only writes the files it needs.
    fs::create_directories(update);
    fs::create_directories(program);
  }
  std::vector<std::string> Log() const { return ReadUpdateLog(program).messages; }

  // The new version is started once its files are in place; `startWorks` says whether that start succeeds.
  bool Copy(const fs::path& source, const fs::path& destination, bool startWorks = true) {
    // The callback counts each start, letting tests check whether the new version was started at
    // all.
    return updater.CopyUpdateFolder(source, destination, ProgramName, [&] {
      ++starts;
      return startWorks;
    });
  }

  static constexpr char ProgramName[] = "PEMURida";
  TTempFolder temp;
  fs::path update = temp.Path() / "update";
  fs::path program = temp.Path() / "program";
  TUpdater updater{program};
  int starts = 0;
};

// The updater's own name alone does not keep a file out: only the running updater is never replaced (see the
// updater's own run in UpdaterMainTest).
TEST_F(CopyUpdateFolder, UpdateZipStaysAndAFileNamedLikeTheUpdaterThatDoesNotRunIsMoved) {
  // A file named like the updater is moved like any other, while Update.zip is left in place.
  WriteTextFile(update / UpdaterFileName, "new updater");
  WriteTextFile(update / "Update.zip", "archive");
  WriteTextFile(update / "PEMURida.ini", "new");

  EXPECT_TRUE(Copy(update, program));

  // Update.zip is all that is left in the update folder; the other two files were moved.
  EXPECT_EQ(Tree(update), std::set<std::string>{"Update.zip"});
  EXPECT_EQ(Tree(program), (std::set<std::string>{"PEMURida.ini", PathUtf8(UpdaterFileName)}));
  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini"), "new");
  EXPECT_EQ(ReadTextFile(program / UpdaterFileName), "new updater");
  // Sorted, so the order in which lines for one folder are written does not matter.
  EXPECT_EQ(Sorted(Log()), Sorted({Copied(update / "PEMURida.ini"), Copied(update / UpdaterFileName)}));
}

TEST_F(CopyUpdateFolder, DotNamedFilesAndFoldersAreNeitherCopiedNorDeleted) {
  // Dot-named entries are skipped at every level: .hidden at the top, the .cache folder with its
  // content, and .local inside a subfolder.
  WriteTextFile(update / ".hidden", "h");
  WriteTextFile(update / ".cache" / "state", "s");
  WriteTextFile(update / "sub" / ".local", "l");
  WriteTextFile(update / "sub" / "real.txt", "r");

  EXPECT_TRUE(Copy(update, program));

  EXPECT_EQ(Tree(program), (std::set<std::string>{"sub/", "sub/real.txt"}));
  // They stay in the update folder, while sub/real.txt moves out and leaves sub/ behind.
  EXPECT_EQ(Tree(update), (std::set<std::string>{".hidden", ".cache/", ".cache/state", "sub/", "sub/.local"}));
}

TEST_F(CopyUpdateFolder, NestedFilesReplaceInstalledOnesAndSourceFoldersStay) {
  WriteTextFile(update / "PEMURida.ini", "new");
  WriteTextFile(update / "help" / "ru" / "index.html", "<html/>");
  // The installed file is longer than the new one, so a replacement that kept the old length would
  // leave a tail.
  WriteTextFile(program / "PEMURida.ini", "old, longer than the new one");
  // A file the update does not carry is kept.
  WriteTextFile(program / "keep.txt", "untouched");

  EXPECT_TRUE(Copy(update, program));

  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini"), "new");
  EXPECT_EQ(ReadTextFile(program / "help" / "ru" / "index.html"), "<html/>");
  EXPECT_EQ(ReadTextFile(program / "keep.txt"), "untouched");
  EXPECT_EQ(Tree(program),
            (std::set<std::string>{"PEMURida.ini", "keep.txt", "help/", "help/ru/", "help/ru/index.html"}));
  // Only the emptied folders stay in the update folder.
  EXPECT_EQ(Tree(update), (std::set<std::string>{"help/", "help/ru/"}));
  EXPECT_EQ(Sorted(Log()), Sorted({Copied(update / "PEMURida.ini"), Copied(update / "help" / "ru" / "index.html")}));
}

TEST_F(CopyUpdateFolder, FoldersDeeperThanTheLimitStayBehindAndTheLevelIsRestored) {
  struct TCase {
    const char* name;
    int depth;  // folders d1/d2/.../dN below the update folder, file fK.txt in folder dK
    bool expectedResult;
    int deepestCopied;
  };
  // Deep case first: the same updater must still copy a shallow tree afterwards.
  const TCase cases[] = {
      {"twelve levels: nothing lands", 12, false, 0},
      {"ten levels, right at the limit", 10, true, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own source and destination, so the first case's leftovers cannot satisfy
    // the second.
    const fs::path source = temp.Path() / Numbered("deep-source-", c.depth);
    const fs::path destination = temp.Path() / Numbered("deep-destination-", c.depth);
    fs::create_directories(destination);
    fs::path folder = source;
    for (int level = 1; level <= c.depth; ++level) {
      folder /= Numbered("d", level);
      WriteTextFile(folder / (Numbered("f", level) + ".txt"), "x");
    }

    // Twelve levels exceed the limit and nothing is copied at any level; ten levels, at the limit,
    // copy every file.
    EXPECT_EQ(Copy(source, destination), c.expectedResult);

    fs::path sourceFolder = source;
    fs::path destinationFolder = destination;
    for (int level = 1; level <= c.depth; ++level) {
      sourceFolder /= Numbered("d", level);
      destinationFolder /= Numbered("d", level);
      const std::string file = Numbered("f", level) + ".txt";
      // A copied file must be in the destination and gone from the source; a file that was not
      // copied must be the other way round.
      const bool copied = level <= c.deepestCopied;
      EXPECT_EQ(fs::exists(destinationFolder / file), copied) << "level " << level;
      EXPECT_EQ(fs::exists(sourceFolder / file), !copied) << "level " << level;
    }
  }
}

TEST_F(CopyUpdateFolder, FolderWhereAFileMustGoFailsTheWholeUpdateAndKeepsEverySource) {
  WriteTextFile(update / "PEMURida.ini", "new");
  WriteTextFile(update / "other.txt", "other");
  // A folder stands at the path where the new ini file must go, so that file cannot be installed.
  WriteTextFile(program / "PEMURida.ini" / "inner.txt", "inner");
  WriteTextFile(program / "other.txt", "installed");

  // One failed file fails the whole update: other.txt, which could be copied, is not installed
  // either, and nothing is started.
  EXPECT_FALSE(Copy(update, program));

  EXPECT_EQ(starts, 0);
  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini" / "inner.txt"), "inner");
  EXPECT_EQ(ReadTextFile(program / "other.txt"), "installed");
  // Both sources stay in the update folder.
  EXPECT_EQ(Tree(update), (std::set<std::string>{"PEMURida.ini", "other.txt"}));
  EXPECT_EQ(Tree(program), (std::set<std::string>{"PEMURida.ini/", "PEMURida.ini/inner.txt", "other.txt"}));
  // "Copied" into the stage, which is dropped.
  EXPECT_EQ(Sorted(Log()),
            Sorted({CopyFailed(update / "PEMURida.ini", program / "PEMURida.ini"), Copied(update / "other.txt")}));
}

TEST_F(CopyUpdateFolder, FileWhereAFolderMustGoFailsItsFilesAndKeepsThem) {
  WriteTextFile(update / "plugins" / "a.dll", "plugin");
  // A file stands where the plugins folder must go.
  WriteTextFile(program / "plugins", "installed");

  EXPECT_FALSE(Copy(update, program));

  EXPECT_EQ(ReadTextFile(program / "plugins"), "installed");
  EXPECT_EQ(ReadTextFile(update / "plugins" / "a.dll"), "plugin");
  // Only the one file that fails is logged.
  EXPECT_EQ(Log(), std::vector<std::string>{CopyFailed(update / "plugins" / "a.dll", program / "plugins" / "a.dll")});
}

TEST_F(CopyUpdateFolder, UpdateFolderThatIsOrHoldsTheProgramFolderIsRefusedAndLosesNothing) {
  WriteTextFile(program / UpdaterFileName, "installed updater");
  WriteTextFile(program / "PEMURida.ini", "settings");
  WriteTextFile(temp.Path() / "beside.txt", "the user's");
  const std::set<std::string> programBefore = Tree(program);
  const std::set<std::string> parentBefore = Tree(temp.Path());

  // The root comes last: a fault that lets the parent through must not get to walk the whole system.
  for (const fs::path& source : {program, temp.Path(), program.root_path()}) {
    SCOPED_TRACE(PathUtf8(source));

    // The program folder itself, its parent and the root are each refused with one log line that
    // names the source.
    ASSERT_FALSE(Copy(source, program));

    EXPECT_EQ(starts, 0);
    EXPECT_EQ(Log(),
              std::vector<std::string>{"Папка обновления содержит папку программы: \"" + PathUtf8(source) + "\""});
    // The log is removed so that each round's log holds only its own line.
    fs::remove(program / "UpdateLog.log");
    // Nothing in the program folder or its parent was moved or deleted.
    EXPECT_EQ(Tree(program), programBefore);
    EXPECT_EQ(Tree(temp.Path()), parentBefore);
  }
}

// A link in the update folder may lead anywhere: the walk neither copies through it nor deletes what it leads to.
// On Windows a link is a reparse point, told by its attributes.
TEST_F(CopyUpdateFolder, LinkedFolderAndFileFailTheUpdateAndWhatTheyLeadToStays) {
  const fs::path outside = temp.Path() / "outside";
  WriteTextFile(outside / "precious.txt", "precious");
  WriteTextFile(update / "PEMURida.ini", "new");
  WriteTextFile(program / "PEMURida.ini", "installed");
  std::error_code linkError;
  // The folder link is made first and the file link only if that worked; either failure skips the
  // test.
  fs::create_directory_symlink(outside, update / "help", linkError);
  if (!linkError) fs::create_symlink(outside / "precious.txt", update / "notes.txt", linkError);
  if (linkError) GTEST_SKIP() << "this system does not let the test make links: " << linkError.message();

  // The links fail the update even though the ini file itself could be copied.
  EXPECT_FALSE(Copy(update, program));

  EXPECT_EQ(starts, 0);
  EXPECT_EQ(ReadTextFile(outside / "precious.txt"), "precious");
  // symlink_status looks at the links themselves, not their targets, so this shows the links were
  // not removed.
  EXPECT_TRUE(fs::exists(fs::symlink_status(update / "help")));
  EXPECT_TRUE(fs::exists(fs::symlink_status(update / "notes.txt")));
  EXPECT_EQ(ReadTextFile(update / "PEMURida.ini"), "new");
  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini"), "installed");
  EXPECT_EQ(Tree(program), std::set<std::string>{"PEMURida.ini"});
  const auto linkSkipped = [](const fs::path& link) {
    return "Символическая ссылка не копируется: \"" + PathUtf8(link) + "\"";
  };
  EXPECT_EQ(Sorted(Log()), Sorted({Copied(update / "PEMURida.ini"), linkSkipped(update / "help"),
                                   linkSkipped(update / "notes.txt")}));
}

// On Windows a read-only file can be neither replaced nor removed as it is: neither its copy nor a stage folder
// an earlier run could not clear may block this update or the next.
TEST_F(CopyUpdateFolder, ReadOnlyFilesAreInstalledAndLeaveNothingThatBlocksTheNextUpdate) {
  constexpr fs::perms ReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  // A read-only file left in the stage folder, which the updater must get past before staging.
  WriteTextFile(program / ".zrupdate-stage" / "stuck.txt", "left by an earlier run");
  fs::permissions(program / ".zrupdate-stage" / "stuck.txt", ReadOnly);
  // Two rounds: the read-only file installed in the first round must be replaced in the second.
  for (const std::string content : {"first", "second"}) {
    SCOPED_TRACE(content);
    WriteTextFile(update / "readme.txt", content);
    fs::permissions(update / "readme.txt", ReadOnly);

    EXPECT_TRUE(Copy(update, program));

    EXPECT_EQ(ReadTextFile(program / "readme.txt"), content);
    EXPECT_FALSE(fs::exists(update / "readme.txt"));
    // No stage folder is left afterwards, only the installed file.
    EXPECT_EQ(Tree(program), std::set<std::string>{"readme.txt"});
  }
}

TEST_F(CopyUpdateFolder, NewVersionThatDoesNotStartIsReplacedByThePreviousOne) {
  WriteTextFile(update / ProgramName, "new program");
  WriteTextFile(update / "PEMURida.ini", "new settings");
  WriteTextFile(update / "help" / "en" / "index.html", "new help");
  WriteTextFile(program / ProgramName, "old program");
  WriteTextFile(program / "PEMURida.ini", "old settings");
  const std::set<std::string> updateBefore = Tree(update);

  // The start callback reports failure.
  EXPECT_FALSE(Copy(update, program, false));

  // The new version is started once; after that failure the previous files are put back.
  EXPECT_EQ(starts, 1);
  // The new help folder is not left behind in the program folder.
  EXPECT_EQ(Tree(program), (std::set<std::string>{ProgramName, "PEMURida.ini"}));
  EXPECT_EQ(ReadTextFile(program / ProgramName), "old program");
  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini"), "old settings");
  // The update folder is as it was before the run.
  EXPECT_EQ(Tree(update), updateBefore);
  const std::vector<std::string> log = Log();
  // Five log lines, the last two reporting the failed start and the restore.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "Не удалось запустить \"" + PathUtf8(program / ProgramName) + "\"");
  EXPECT_EQ(log[4], "Восстановлена прежняя версия программы.");
}

// The program file as it will be installed must match the digest file as it will be installed; with no digest
// file on either side (a developer build) there is nothing to check.
TEST_F(CopyUpdateFolder, NewProgramIsInstalledOnlyWhenItMatchesTheDigestFile) {
  const auto digestLine = [](const std::string& content) {
    TSha256 hash;
    hash.Add(content);
    // A line in sha256sum form: hex digest, two spaces, file name.
    return HexText(hash.Finish()) + "  PEMURida\n";
  };
  enum class TComplaint { None, Mismatch, DigestUnreadable };
  // The refusal text the log must end with, by kind of complaint.
  const auto complaintText = [](TComplaint complaint, const fs::path& folder) {
    if (complaint == TComplaint::Mismatch)
      return "Файл \"" + PathUtf8(folder / ProgramName) + "\" не совпадает со своей контрольной суммой";
    return "Не удалось прочитать контрольную сумму \"" + PathUtf8(folder / "PEMURida.sha256") + "\"";
  };
  struct TCase {
    const char* name;
    std::optional<std::string> installedDigest;
    std::optional<std::string> newProgram;
    std::optional<std::string> newDigest;
    bool installs;
    TComplaint complaint;  // the log line that explains a refusal
  };
  // The program that would be installed (new, or the old one if none) is checked against the
  // digest file that would be installed (new, or the installed one). So "old" fails a new digest
  // of "other", and "new" fails an installed digest of "old".
  const TCase cases[] = {
      {"new program with its digest", digestLine("old"), "new", digestLine("new"), true, TComplaint::None},
      {"new program, digest of something else", std::nullopt, "new", digestLine("other"), false,
       TComplaint::Mismatch},
      {"new program, only the installed digest", digestLine("old"), "new", std::nullopt, false, TComplaint::Mismatch},
      {"new digest that the installed program fails", std::nullopt, std::nullopt, digestLine("other"), false,
       TComplaint::Mismatch},
      {"new digest file that holds no digest", std::nullopt, "new", "not a digest\n", false,
       TComplaint::DigestUnreadable},
      {"no digest file anywhere", std::nullopt, "new", std::nullopt, true, TComplaint::None},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folders and updater, so results do not carry over between cases.
    TTempFolder folder;
    const fs::path caseUpdate = folder.Path() / "update";
    const fs::path caseProgram = folder.Path() / "program";
    WriteTextFile(caseProgram / ProgramName, "old");
    if (c.installedDigest) WriteTextFile(caseProgram / "PEMURida.sha256", *c.installedDigest);
    if (c.newProgram) WriteTextFile(caseUpdate / ProgramName, *c.newProgram);
    if (c.newDigest) WriteTextFile(caseUpdate / "PEMURida.sha256", *c.newDigest);
    TUpdater caseUpdater(caseProgram);
    // The fixture's counter is shared across cases, so it is reset here.
    starts = 0;

    EXPECT_EQ(caseUpdater.CopyUpdateFolder(caseUpdate, caseProgram, ProgramName, [&] { return ++starts > 0; }),
              c.installs);

    EXPECT_EQ(starts, c.installs ? 1 : 0);
    // After an install the program is the new one if there was one, and otherwise still "old";
    // after a refusal it is "old".
    EXPECT_EQ(ReadTextFile(caseProgram / ProgramName), c.installs ? c.newProgram.value_or("old") : "old");
    EXPECT_EQ(ReadTextFile(caseProgram / "PEMURida.sha256"),
              c.installs && c.newDigest ? *c.newDigest : c.installedDigest.value_or(""));
    // A refused new program stays in the update folder; an installed one has left it.
    EXPECT_EQ(fs::exists(caseUpdate / ProgramName), c.newProgram && !c.installs);
    if (!c.installs) {
      EXPECT_EQ(ReadUpdateLog(caseProgram).messages.back(), complaintText(c.complaint, caseProgram));
    }
  }
}

TEST_F(CopyUpdateFolder, MissingSourceFailsWithoutLogLine) {
  // A missing source fails before any log is written, so no log file exists afterwards.
  EXPECT_FALSE(Copy(temp.Path() / "missing", program));
  EXPECT_FALSE(ReadUpdateLog(program).exists);
}

}  // namespace
