// Copy cases that need Linux to be set up: a copy broken off midway, and permission bits.

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TUpdater.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Limits the size of every file this process writes, for the lifetime of the object. Root is bound by it too,
// so it breaks a copy off midway where permissions would not stop anything.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    applied = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  bool Applied() const { return applied; }

 private:
  rlimit saved{};
  sighandler_t oldHandler = SIG_DFL;
  bool applied = false;
};

class CopyUpdateFolderLinux : public ::testing::Test {
 protected:
  TTempFolder temp;
  fs::path update = temp.Path() / "update";
  fs::path program = temp.Path() / "program";
  TUpdater updater{program};
};

TEST_F(CopyUpdateFolderLinux, CopyBrokenOffMidwayKeepsInstalledFileAndSource) {
  const std::string newContent(256 * 1024, 'n');
  WriteTextFile(update / "PEMURida", newContent);
  WriteTextFile(program / "PEMURida", "installed program");

  bool result = true;
  {
    const TFileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Applied());
    result = updater.CopyUpdateFolder(update, program);
  }

  EXPECT_FALSE(result);
  EXPECT_EQ(ReadTextFile(program / "PEMURida"), "installed program");
  EXPECT_EQ(ReadTextFile(update / "PEMURida"), newContent);
  // No half-written leftover next to the installed file.
  std::vector<std::string> programEntries;
  for (const auto& entry : fs::directory_iterator(program)) programEntries.push_back(PathUtf8(entry.path().filename()));
  std::sort(programEntries.begin(), programEntries.end());
  EXPECT_EQ(programEntries, (std::vector<std::string>{"PEMURida", "UpdateLog.log"}));
  EXPECT_EQ(ReadUpdateLog(program).messages,
            std::vector<std::string>{"Не удалось скопировать файл из \"" + PathUtf8(update / "PEMURida") + "\" в \"" +
                                     PathUtf8(program / "PEMURida") + "\""});
}

TEST_F(CopyUpdateFolderLinux, CopiedProgramStaysExecutable) {
  WriteTextFile(update / "PEMURida", "new program");
  fs::permissions(update / "PEMURida", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  WriteTextFile(program / "PEMURida", "old program");
  fs::permissions(program / "PEMURida", fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_TRUE(updater.CopyUpdateFolder(update, program));

  EXPECT_EQ(fs::status(program / "PEMURida").permissions(),
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace
