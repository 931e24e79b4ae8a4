// Copy cases that need Linux to be set up: a copy broken off midway and permission bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TFileSizeLimit.h"
#include "TUpdater.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Names directly inside the folder, sorted, so a listing can be compared as a whole.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(PathUtf8(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

class CopyUpdateFolderLinux : public ::testing::Test {
 protected:
  bool Copy() {
    // The start callback counts starts and always reports success, so any failure comes from the
    // copy itself.
    return updater.CopyUpdateFolder(update, program, "PEMURida", [this] { return ++starts > 0; });
  }

  TTempFolder temp;
  int starts = 0;
  fs::path update = temp.Path() / "update";
  fs::path program = temp.Path() / "program";
  // Built on the program folder, where its log UpdateLog.log appears.
  TUpdater updater{program};
};

TEST_F(CopyUpdateFolderLinux, CopyBrokenOffMidwayInstallsNothingAndKeepsEverySource) {
  // 256 KiB, four times the 64 KiB limit below, so writing the copy fails partway through.
  const std::string newContent(256 * 1024, 'n');
  WriteTextFile(update / "PEMURida", newContent);
  WriteTextFile(update / "translations" / "PEMURida_en.qm", "new translation");
  WriteTextFile(program / "PEMURida", "installed program");
  WriteTextFile(program / "translations" / "PEMURida_en.qm", "installed translation");

  bool result = true;
  {
    // The limit is scoped to this block, so the later reads happen outside it.
    const TFileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Applied());
    result = Copy();
  }

  EXPECT_FALSE(result);
  // No start after a failed copy.
  EXPECT_EQ(starts, 0);
  EXPECT_EQ(ReadTextFile(program / "PEMURida"), "installed program");
  EXPECT_EQ(ReadTextFile(program / "translations" / "PEMURida_en.qm"), "installed translation");
  EXPECT_EQ(ReadTextFile(update / "PEMURida"), newContent);
  EXPECT_EQ(ReadTextFile(update / "translations" / "PEMURida_en.qm"), "new translation");
  // No staged or half-written leftover in the program folder.
  EXPECT_EQ(Entries(program), (std::vector<std::string>{"PEMURida", "UpdateLog.log", "translations"}));
  const std::vector<std::string> log = ReadUpdateLog(program).messages;
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Не удалось скопировать файл из \"" + PathUtf8(update / "PEMURida") + "\" в \"" +
                          PathUtf8(program / "PEMURida") + "\""),
            log.end());
}

TEST_F(CopyUpdateFolderLinux, CopiedProgramStaysExecutableWithoutSetIdOrGroupAndWorldWriteBits) {
  // Owner rwx plus group r-x: the mode the installed program must end with.
  constexpr fs::perms Executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
  WriteTextFile(update / "PEMURida", "new program");
  // The source also has set-uid, set-gid, group write and world write, which the copy must not
  // carry over.
  fs::permissions(update / "PEMURida", Executable | fs::perms::set_uid | fs::perms::set_gid | fs::perms::group_write |
                                           fs::perms::others_write);
  ASSERT_NE(fs::status(update / "PEMURida").permissions() & fs::perms::set_uid, fs::perms::none);
  WriteTextFile(program / "PEMURida", "old program");
  // The installed file has no execute bit, so the final mode cannot come from keeping the old one.
  fs::permissions(program / "PEMURida", fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_TRUE(Copy());

  EXPECT_EQ(fs::status(program / "PEMURida").permissions(), Executable);
}

}  // namespace
