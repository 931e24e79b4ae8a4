// The user's runtime folder, and the private folder made in its place when the system sets none: never one that
// another user made first or may write into.

#include "UserRuntimeFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Sets the variables for one test and puts back what was there.
class UserRuntimeFolderTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder as TMPDIR and starts with XDG_RUNTIME_DIR unset, so
  // the fallback folder lands where TearDown removes it.
  void SetUp() override {
    char pattern[] = "/tmp/pemu-runtime-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    temp_ = pattern;
    // Both variables are saved before they change, so TearDown can put both back.
    Save("XDG_RUNTIME_DIR");
    Save("TMPDIR");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp_.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was unset is unset again, not set to an empty value.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(temp_);
  }
  // Where the fallback is expected: under TMPDIR, named with the effective user id, e.g.
  // pemu-runtime-1000 for uid 1000.
  fs::path Fallback() const { return temp_ / ("pemu-runtime-" + std::to_string(geteuid())); }
  fs::path temp_;

 private:
  void Save(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UserRuntimeFolderTest, TheSystemsFolder_elseAPrivateOneMadeOnce) {
  std::string error;
  // An absolute value is expected back exactly as given.
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(UserRuntimeFolder(error), fs::path("/run/user/4242"));
  setenv("XDG_RUNTIME_DIR", "relative", 1);  // not a usable runtime folder
  EXPECT_EQ(UserRuntimeFolder(error), Fallback()) << error;
  unsetenv("XDG_RUNTIME_DIR");
  // Asked a second time with the folder already in place, the same path must come back, not an
  // error.
  EXPECT_EQ(UserRuntimeFolder(error), Fallback()) << "made once, then found again: " << error;
  struct stat info {};
  ASSERT_EQ(lstat(Fallback().c_str(), &info), 0);
  // Only the owner's read, write and search bits may be set.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A bare name is placed inside the runtime folder.
  EXPECT_EQ(RuntimePath("pemu0", error), Fallback() / "pemu0");
  EXPECT_EQ(RuntimePath("./pemu0", error), fs::path("./pemu0")) << "a path stays as given";
}

TEST_F(UserRuntimeFolderTest, AFolderSomeoneElseCouldReach_isRefusedNotRepaired) {
  struct TCase {
    const char* Name;
    void (*Prepare)(const fs::path& folder);
  };
  // Each case leaves something at the fallback path that must be refused: more than owner access,
  // a link, something that is not a directory, or a folder with another owner.
  const TCase cases[] = {
      {"open to the group", [](const fs::path& f) { ASSERT_EQ(mkdir(f.c_str(), 0750), 0); }},
      {"world-writable",
       [](const fs::path& f) {
         ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
         ASSERT_EQ(chmod(f.c_str(), 0777), 0);
       }},
      {"a symlink to a private folder",
       [](const fs::path& f) {
         // The link's target sits beside the fallback path with '-target' added, so the cleanup
         // before each case finds it.
         const fs::path target = f.string() + "-target";
         ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
         fs::create_directory_symlink(target, f);
       }},
      {"a file", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
      {"another user's",
       [](const fs::path& f) {
         ASSERT_EQ(mkdir(f.c_str(), 0700), 0);
         // Giving a folder to another owner succeeds only for root, hence the skip below for other
         // users.
         ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.Name) == "another user's" && geteuid() != 0) continue;  // only root can give a folder away
    // Clears what the previous case left before preparing this one.
    fs::remove_all(Fallback());
    fs::remove_all(Fallback().string() + "-target");
    c.Prepare(Fallback());
    std::string error;
    EXPECT_EQ(UserRuntimeFolder(error), std::nullopt);
    // A refusal must say why.
    EXPECT_NE(error, "");
    EXPECT_EQ(RuntimePath("pemu0", error), std::nullopt);
  }
}

}  // namespace
