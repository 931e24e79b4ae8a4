/*
 * Tests TSimSymlink, which makes a symlink at a given path to a target. Create replaces only a
 * dangling link and refuses regular files and links to existing files. Remove, which destruction
 * also triggers, deletes the link only while it still points where Create put it. Each test gets a
 * fresh temporary directory holding an empty target file.
 */
#include "TSimSymlink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

class TSimSymlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pemu-sim-link-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
    Target = Dir / "pts-now";
    // An empty file, so that a link to Target is a live link rather than a dangling one.
    std::ofstream(Target) << "";
    Link = Dir / "line";
  }
  void TearDown() override { fs::remove_all(Dir); }

  fs::path Dir, Target, Link;
};

TEST_F(TSimSymlinkTest, Create_pointsToTheTarget_andRemoveTakesItAway) {
  std::string error;
  {
    TSimSymlink link;
    ASSERT_TRUE(link.Create(Link, Target, error)) << error;
    EXPECT_EQ(fs::read_symlink(Link), Target);
  }
  // Leaving the scope removed the link, so destruction has the same effect as Remove.
  EXPECT_FALSE(fs::is_symlink(Link));
}

TEST_F(TSimSymlinkTest, Create_replacesAStaleLink) {
  // A link to a file that does not exist counts as stale, so Create replaces it.
  fs::create_symlink(Dir / "pts-gone", Link);
  TSimSymlink link;
  std::string error;
  ASSERT_TRUE(link.Create(Link, Target, error)) << error;
  EXPECT_EQ(fs::read_symlink(Link), Target);
}

TEST_F(TSimSymlinkTest, Create_leavesFilesAndLiveLinksAlone) {
  const fs::path other = Dir / "pts-other";
  std::ofstream(other) << "";
  fs::create_symlink(other, Link);
  TSimSymlink link;
  std::string error;
  EXPECT_FALSE(link.Create(Link, Target, error));
  // The error text names what the existing link points to.
  EXPECT_NE(error.find("pts-other"), std::string::npos) << error;
  EXPECT_EQ(fs::read_symlink(Link), other);

  const fs::path file = Dir / "plain";
  std::ofstream(file) << "keep";
  EXPECT_FALSE(link.Create(file, Target, error));
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(TSimSymlinkTest, Remove_keepsALinkThatWasReplacedMeanwhile) {
  TSimSymlink link;
  std::string error;
  ASSERT_TRUE(link.Create(Link, Target, error)) << error;
  // The link is swapped for one to another target, so Remove must see that it is no longer its own
  // and keep it.
  fs::remove(Link);
  fs::create_symlink(Dir / "someone-else", Link);
  link.Remove();
  EXPECT_TRUE(fs::is_symlink(Link));
}

}  // namespace
