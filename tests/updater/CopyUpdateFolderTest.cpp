#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Platform.h"
#include "TUpdater.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Every file and folder below `folder`, relative, folders ending in "/"; the log is left out.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::u8string relative = fs::relative(entry.path(), folder).generic_u8string();
    std::string name(relative.begin(), relative.end());
    if (name == "UpdateLog.log") continue;
    entries.insert(entry.is_directory() ? name + "/" : name);
  }
  return entries;
}

std::string Copied(const fs::path& source) { return "Скопирован файл из \"" + PathUtf8(source) + "\""; }

std::string CopyFailed(const fs::path& source, const fs::path& destination) {
  return "Не удалось скопировать файл из \"" + PathUtf8(source) + "\" в \"" + PathUtf8(destination) + "\"";
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

class CopyUpdateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(update);
    fs::create_directories(program);
  }
  std::vector<std::string> Log() const { return ReadUpdateLog(program).messages; }

  TTempFolder temp;
  fs::path update = temp.Path() / "update";
  fs::path program = temp.Path() / "program";
  TUpdater updater{program};
};

TEST_F(CopyUpdateFolder, OwnFileIsDeletedUpdateZipStaysOtherFileIsMoved) {
  WriteTextFile(update / UpdaterFileName, "new updater");
  WriteTextFile(update / "Update.zip", "archive");
  WriteTextFile(update / "PEMURida.ini", "new");

  EXPECT_TRUE(updater.CopyUpdateFolder(update, program));

  EXPECT_EQ(Tree(update), std::set<std::string>{"Update.zip"});
  EXPECT_EQ(Tree(program), std::set<std::string>{"PEMURida.ini"});
  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini"), "new");
  EXPECT_EQ(Log(), std::vector<std::string>{Copied(update / "PEMURida.ini")});
}

TEST_F(CopyUpdateFolder, DotNamedFilesAndFoldersAreNeitherCopiedNorDeleted) {
  WriteTextFile(update / ".hidden", "h");
  WriteTextFile(update / ".cache" / "state", "s");
  WriteTextFile(update / "sub" / ".local", "l");
  WriteTextFile(update / "sub" / "real.txt", "r");

  EXPECT_TRUE(updater.CopyUpdateFolder(update, program));

  EXPECT_EQ(Tree(program), (std::set<std::string>{"sub/", "sub/real.txt"}));
  EXPECT_EQ(Tree(update), (std::set<std::string>{".hidden", ".cache/", ".cache/state", "sub/", "sub/.local"}));
}

TEST_F(CopyUpdateFolder, NestedFilesReplaceInstalledOnesAndSourceFoldersStay) {
  WriteTextFile(update / "PEMURida.ini", "new");
  WriteTextFile(update / "help" / "ru" / "index.html", "<html/>");
  WriteTextFile(program / "PEMURida.ini", "old, longer than the new one");
  WriteTextFile(program / "keep.txt", "untouched");

  EXPECT_TRUE(updater.CopyUpdateFolder(update, program));

  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini"), "new");
  EXPECT_EQ(ReadTextFile(program / "help" / "ru" / "index.html"), "<html/>");
  EXPECT_EQ(ReadTextFile(program / "keep.txt"), "untouched");
  EXPECT_EQ(Tree(program), (std::set<std::string>{"PEMURida.ini", "keep.txt", "help/", "help/ru/", "help/ru/index.html"}));
  EXPECT_EQ(Tree(update), (std::set<std::string>{"help/", "help/ru/"}));
  EXPECT_EQ(Sorted(Log()),
            Sorted({Copied(update / "PEMURida.ini"), Copied(update / "help" / "ru" / "index.html")}));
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
      {"twelve levels", 12, false, 10},
      {"ten levels, right at the limit", 10, true, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = temp.Path() / Numbered("deep-source-", c.depth);
    const fs::path destination = temp.Path() / Numbered("deep-destination-", c.depth);
    fs::create_directories(destination);
    fs::path folder = source;
    for (int level = 1; level <= c.depth; ++level) {
      folder /= Numbered("d", level);
      WriteTextFile(folder / (Numbered("f", level) + ".txt"), "x");
    }

    EXPECT_EQ(updater.CopyUpdateFolder(source, destination), c.expectedResult);

    fs::path sourceFolder = source;
    fs::path destinationFolder = destination;
    for (int level = 1; level <= c.depth; ++level) {
      sourceFolder /= Numbered("d", level);
      destinationFolder /= Numbered("d", level);
      const std::string file = Numbered("f", level) + ".txt";
      const bool copied = level <= c.deepestCopied;
      EXPECT_EQ(fs::exists(destinationFolder / file), copied) << "level " << level;
      EXPECT_EQ(fs::exists(sourceFolder / file), !copied) << "level " << level;
    }
  }
}

TEST_F(CopyUpdateFolder, FolderWhereAFileMustGoFailsThatFileOnlyAndKeepsItsSource) {
  WriteTextFile(update / "PEMURida.ini", "new");
  WriteTextFile(update / "other.txt", "other");
  WriteTextFile(program / "PEMURida.ini" / "inner.txt", "inner");

  EXPECT_FALSE(updater.CopyUpdateFolder(update, program));

  EXPECT_EQ(ReadTextFile(update / "PEMURida.ini"), "new");
  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini" / "inner.txt"), "inner");
  EXPECT_EQ(ReadTextFile(program / "other.txt"), "other");
  EXPECT_EQ(Tree(update), std::set<std::string>{"PEMURida.ini"});
  EXPECT_EQ(Tree(program), (std::set<std::string>{"PEMURida.ini/", "PEMURida.ini/inner.txt", "other.txt"}));
  EXPECT_EQ(Sorted(Log()), Sorted({CopyFailed(update / "PEMURida.ini", program / "PEMURida.ini"),
                                   Copied(update / "other.txt")}));
}

TEST_F(CopyUpdateFolder, FileWhereAFolderMustGoFailsItsFilesAndKeepsThem) {
  WriteTextFile(update / "plugins" / "a.dll", "plugin");
  WriteTextFile(program / "plugins", "installed");

  EXPECT_FALSE(updater.CopyUpdateFolder(update, program));

  EXPECT_EQ(ReadTextFile(program / "plugins"), "installed");
  EXPECT_EQ(ReadTextFile(update / "plugins" / "a.dll"), "plugin");
  EXPECT_EQ(Log(), std::vector<std::string>{CopyFailed(update / "plugins" / "a.dll", program / "plugins" / "a.dll")});
}

TEST_F(CopyUpdateFolder, UpdateFolderThatIsTheProgramFolderLosesNothing) {
  WriteTextFile(program / UpdaterFileName, "installed updater");
  WriteTextFile(program / "PEMURida.ini", "settings");

  EXPECT_FALSE(updater.CopyUpdateFolder(program, program));

  EXPECT_EQ(ReadTextFile(program / UpdaterFileName), "installed updater");
  EXPECT_EQ(ReadTextFile(program / "PEMURida.ini"), "settings");
  EXPECT_EQ(Log(), std::vector<std::string>{CopyFailed(program / "PEMURida.ini", program / "PEMURida.ini")});
}

TEST_F(CopyUpdateFolder, MissingSourceFailsWithoutLogLine) {
  EXPECT_FALSE(updater.CopyUpdateFolder(temp.Path() / "missing", program));
  EXPECT_FALSE(ReadUpdateLog(program).exists);
}

}  // namespace
