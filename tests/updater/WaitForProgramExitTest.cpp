#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "TTestProcess.h"
#include "TUpdater.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

fs::path EndedMarker(const fs::path& standIn) {
  fs::path marker = standIn;
  marker += ".ended";
  return marker;
}

class WaitForProgramExit : public ::testing::Test {
 protected:
  TTempFolder temp;
  // Built on the temporary folder; temp is declared first so that it exists by then.
  TUpdater updater{temp.Path()};
};

TEST_F(WaitForProgramExit, NothingToWaitForReturnsTrue) {
  const fs::path notRunning = CopyStandIn(temp.Path());
  struct TCase {
    const char* name;
    fs::path program;
  };
  const TCase cases[] = {
      {"no file at the path", temp.Path() / "missing"},
      {"a folder at the path", temp.Path()},
      {"a program that is not running", notRunning},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(updater.WaitForProgramExit(c.program));
  }
}

TEST_F(WaitForProgramExit, RunningProgramIsWaitedForUntilItEnds) {
  const fs::path program = CopyStandIn(temp.Path());
  TTestProcess holder(program, {"hold-ms", "500"});
  ASSERT_TRUE(holder.IsStarted());

  EXPECT_TRUE(updater.WaitForProgramExit(program));

  // The stand-in leaves its marker just before it ends.
  EXPECT_TRUE(fs::exists(EndedMarker(program)));
  EXPECT_EQ(holder.WaitForExit(HolderEndBound), 0);
}

TEST_F(WaitForProgramExit, ExecutableNameInOtherLetterCaseIsWaitedForToo) {
  const fs::path running = CopyStandIn(temp.Path(), "PEMURIDA");
  std::string lowerName = PathUtf8(running.filename());
  // Lower-cased byte by byte to ask for the name in other letters.
  for (char& c : lowerName) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const fs::path asked = temp.Path() / lowerName;
  // A second file only where names are case-sensitive; elsewhere both names are the one file.
  if (!fs::exists(asked)) fs::copy_file(running, asked);

  TTestProcess holder(running, {"hold-ms", "500"});
  ASSERT_TRUE(holder.IsStarted());

  EXPECT_TRUE(updater.WaitForProgramExit(asked));

  EXPECT_TRUE(fs::exists(EndedMarker(running)));
  EXPECT_EQ(holder.WaitForExit(HolderEndBound), 0);
}

// The updater serves its own folder: a copy of the program running from another folder is not waited for.
TEST_F(WaitForProgramExit, ProgramOfTheSameNameInAnotherFolderIsNotWaitedFor) {
  const fs::path program = CopyStandIn(temp.Path() / "this");
  const fs::path elsewhere = temp.Path() / "other" / program.filename();
  fs::create_directories(elsewhere.parent_path());
  fs::copy_file(program, elsewhere);
  // Runs until its input is closed.
  TTestProcess holder(elsewhere, {"hold-input"});
  ASSERT_TRUE(holder.IsStarted());

  EXPECT_TRUE(updater.WaitForProgramExit(program));

  // A zero wait only asks whether it has ended; no value means it is still running.
  EXPECT_FALSE(holder.WaitForExit(std::chrono::milliseconds(0)).has_value()) << "the other copy should still run";
  holder.CloseInput();
  EXPECT_EQ(holder.WaitForExit(HolderEndBound), 0);
}

}  // namespace
