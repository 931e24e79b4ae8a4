// Files replaced whole: the content, the rights a secret gets, and the old file surviving a failed save.
#include "AtomicFile.h"
#include "FileContents.h"
#include "LeftoverTemporaries.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#else
#include "TFileSizeLimit.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A plain, non-atomic write used to prepare old content. trunc makes it replace whatever the file
// held.
void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix gives each test its own folder, so earlier runs or parallel runs never
    // share files.
    Folder = fs::temp_directory_path() / ("pemu-atomic-" + std::to_string(std::random_device{}()));
    fs::create_directories(Folder);
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(Folder, ignored);
  }

  // The names are sorted, so comparisons do not depend on directory order. A temporary left behind
  // by a save would appear here as an extra name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path Folder;
};

TEST_F(AtomicFileTest, CreatesAndReplacesWithExactlyTheNewBytesAndLeavesNoTemporary) {
  const fs::path file = Folder / "data.bin";
  // The contents shrink from long to empty and include NUL, CR LF and 0xFF. A replace must
  // therefore cut the old length and keep every byte as it is.
  for (const std::string& content : {std::string("first, the longer content"), std::string("short"),
                                     std::string("\0\r\n\xFF", 4), std::string()}) {
    for (const TFileAccess access : {TFileAccess::Default, TFileAccess::OwnerOnly}) {
      // The result is an error code, so false means the save succeeded.
      ASSERT_FALSE(WriteFileAtomic(file, content, access));
      EXPECT_EQ(ReadWholeFile(file), content);
    }
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"data.bin"});
}

TEST_F(AtomicFileTest, FailureLeavesTheOldFileAndNoTemporary) {
  const fs::path file = Folder / "data.bin";
  WriteFile(file, "old");
  // The target's name is taken by a folder: the rename fails after everything else succeeded.
  const fs::path occupied = Folder / "occupied";
  fs::create_directories(occupied / "inner");
  // The rename onto a non-empty folder fails and an error is returned. The folder and its content
  // must be untouched.
  EXPECT_TRUE(WriteFileAtomic(occupied, "new", TFileAccess::OwnerOnly));
  EXPECT_TRUE(fs::is_directory(occupied / "inner"));
  // A missing folder is not created here.
  EXPECT_TRUE(WriteFileAtomic(Folder / "missing" / "data.bin", "new", TFileAccess::Default));
  EXPECT_EQ(ReadWholeFile(file), "old");
  // Neither failed save leaves a temporary behind, and the "missing" folder was not created.
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.bin", "occupied"}));
}

TEST_F(AtomicFileTest, LeftoverSweep_keepsSavesOfRunningProcessesAndFilesNotOurs) {
  // TemporaryPathBeside gives the name a save of that file would use. TemporaryFileMaker reads the
  // maker's process id back from such a name.
  const fs::path own = TemporaryPathBeside(Folder / "PEMURida.ini");  // this process's save in progress
  EXPECT_TRUE(TemporaryFileMaker(own).has_value());
  // Each name resembles a save's temporary but is off in one part. These include no base name, a
  // non-numeric or oversized id, an extra suffix, upper-case hex and short hex. None parses, so
  // the sweep must keep them all.
  const std::string notOurs[] = {"PEMURida.ini",
                                 "PEMURida.ini.tmp",
                                 ".pemu-save-1-0123456789ab.tmp",
                                 "data.pemu-save-x-0123456789ab.tmp",
                                 "data.pemu-save-99999999999-0123456789ab.tmp",
                                 "data.pemu-save-1-0123456789ab.tmp.bak",
                                 "data.pemu-save-1-0123456789AB.tmp",
                                 "data.pemu-save-1-0123.tmp"};
  for (const std::string& name : notOurs) {
    EXPECT_FALSE(TemporaryFileMaker(name).has_value()) << name;
    WriteFile(Folder / name, "kept");
  }
  // The temporary made by this still-running process holds content, and the sweep must keep it.
  WriteFile(own, "secret");
  RemoveLeftoverTemporaries(Folder);
  // Sweeping a folder that does not exist must neither fail the test nor touch anything.
  RemoveLeftoverTemporaries(Folder / "missing");
  std::vector<std::string> expected(std::begin(notOurs), std::end(notOurs));
  expected.push_back(own.filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

#ifndef _WIN32

// lstat reports a link's own mode rather than its target's. The result is 0 when the path cannot
// be read.
mode_t Mode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST_F(AtomicFileTest, WriteFailingMidwayLeavesTheOldFile) {
  const fs::path secret = Folder / "secret";
  WriteFile(secret, "old secret");
  const std::string large(64 * 1024, 'x');
  {
    // The size limit holds inside these braces. The 64 KiB write crosses it and the save fails
    // with an error.
    const TFileSizeLimit disk(4096);
    EXPECT_TRUE(WriteFileAtomic(secret, large, TFileAccess::OwnerOnly));
  }
  EXPECT_EQ(ReadWholeFile(secret), "old secret");
  EXPECT_EQ(Names(), std::vector<std::string>{"secret"});
}

TEST_F(AtomicFileTest, ReplacedFileIsNeverWiderThanBefore_newFilesFollowTheUmask) {
  struct Case {
    const char* name;
    // The after column shows two rules. A new file gets 0666 less the umask for Default (022 gives
    // 0644) and 0600 for OwnerOnly. An existing file never gets wider: 0640 stays 0640 even with
    // umask 0, while a 0777 secret drops to 0600.
    mode_t before;  // 0: no file yet
    mode_t umask;
    TFileAccess access;
    mode_t after;
  };
  const Case cases[] = {
      {"new plain file", 0, 022, TFileAccess::Default, 0644},
      {"new secret, no umask", 0, 0, TFileAccess::OwnerOnly, 0600},
      {"wide secret narrowed", 0777, 0, TFileAccess::OwnerOnly, 0600},
      {"private tare table stays private", 0600, 022, TFileAccess::Default, 0600},
      {"group-readable file stays so", 0640, 0, TFileAccess::Default, 0640},
      {"plain file stays plain", 0644, 022, TFileAccess::Default, 0644},
      {"narrower secret stays narrower", 0400, 0, TFileAccess::OwnerOnly, 0400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = Folder / c.name;
    if (c.before) {
      WriteFile(file, "old");
      ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
    }
    // The mask is changed only around the save and restored at once, so later cases and tests keep
    // the process's own mask.
    const mode_t previousMask = ::umask(c.umask);
    const std::error_code error = WriteFileAtomic(file, "new", c.access);
    ::umask(previousMask);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(ReadWholeFile(file), "new");
    // The 07777 mask drops the file-type bits and keeps the permission, setuid, setgid and sticky
    // bits.
    EXPECT_EQ(Mode(file) & 07777, c.after);
  }
}

TEST_F(AtomicFileTest, LinkAtTheTargetIsWrittenThrough_theLinkStays) {
  fs::create_directories(Folder / "real");
  struct Case {
    const char* name;
    // The first link is the one saved to. In the chain case it points at a second link, and that
    // link points into real/.
    std::vector<std::pair<std::string, std::string>> links;  // link -> what it holds; the first is saved to
    std::string target;                                      // the file that gets the content
    bool targetThere;                                        // else the save makes it
  };
  const Case cases[] = {
      {"absolute", {{"a.ini", (Folder / "real" / "a.ini").string()}}, "real/a.ini", true},
      {"relative, into a folder", {{"b.ini", "real/b.ini"}}, "real/b.ini", true},
      {"a chain of two", {{"c.ini", "c-second.ini"}, {"c-second.ini", "real/c.ini"}}, "real/c.ini", true},
      {"dangling", {{"d.ini", "real/d-new.ini"}}, "real/d-new.ini", false},
  };
  const mode_t previousMask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A relative link text is resolved from the link's own folder, so "real/b.ini" lands under
    // Folder.
    for (const auto& [link, holds] : c.links) fs::create_symlink(holds, Folder / link);
    if (c.targetThere) {
      WriteFile(Folder / c.target, "old");
      // An existing target is set to 0600 first, and it must keep that mode. The dangling case
      // creates its target, which gets 0644 under the 022 mask.
      fs::permissions(Folder / c.target, fs::perms::owner_read | fs::perms::owner_write);
    }
    const fs::path saved = Folder / c.links.front().first;
    ASSERT_FALSE(WriteFileAtomic(saved, "new", TFileAccess::Default));
    // The saved path is still a link after the save: the content went through it to the target.
    EXPECT_TRUE(fs::is_symlink(saved));
    EXPECT_EQ(ReadWholeFile(Folder / c.target), "new");
    EXPECT_EQ(Mode(Folder / c.target) & 0777, c.targetThere ? 0600u : 0644u);
  }
  ::umask(previousMask);
  // A loop is refused and changes nothing.
  fs::create_symlink("loop-b", Folder / "loop-a");
  fs::create_symlink("loop-a", Folder / "loop-b");
  // A two-link loop gives the too-many-levels error and leaves the link as it was.
  EXPECT_EQ(WriteFileAtomic(Folder / "loop-a", "new", TFileAccess::OwnerOnly),
            std::make_error_code(std::errc::too_many_symbolic_link_levels));
  EXPECT_TRUE(fs::is_symlink(Folder / "loop-a"));
  // No temporary is left beside a link or a target.
  for (const fs::path& folder : {Folder, Folder / "real"})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_FALSE(TemporaryFileMaker(entry.path())) << entry.path().string();
}

// A save killed mid-write (here by the file-size signal) leaves its temporary, owner-only from the start; the next
// start removes it.
TEST_F(AtomicFileTest, SaveKilledMidway_leavesAnOwnerOnlyTemporaryThatTheSweepRemoves) {
  const fs::path secret = Folder / "PEMURida.ini";
  WriteFile(secret, "old secret");
  // The save runs in a forked child, so the file-size signal ends the child and not the test
  // runner.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With a zero core limit, the killed child writes no core file into the working folder.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit small{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Restoring the default action makes crossing RLIMIT_FSIZE end the child with SIGXFSZ, instead
    // of failing the write with an error.
    std::signal(SIGXFSZ, SIG_DFL);
    ::umask(0);
    WriteFileAtomic(secret, std::string(64 * 1024, 'p'), TFileAccess::OwnerOnly);
    ::_exit(0);  // not reached: the signal ends the child mid-write
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::vector<fs::path> leftovers;
  for (const auto& entry : fs::directory_iterator(Folder))
    if (TemporaryFileMaker(entry.path()) == static_cast<std::uint32_t>(child)) leftovers.push_back(entry.path());
  ASSERT_EQ(leftovers.size(), 1u);
  EXPECT_EQ(Mode(leftovers.front()) & 0777, 0600u);

  // The child has ended, so its leftover is swept away while the old secret keeps its content.
  RemoveLeftoverTemporaries(Folder);
  EXPECT_EQ(Names(), std::vector<std::string>{"PEMURida.ini"});
  EXPECT_EQ(ReadWholeFile(secret), "old secret");
}

TEST_F(AtomicFileTest, OwnerOnlyFolder_madeWith0700AndItsParents_anExistingFolderIsLeft) {
  // Under umask 0, the 0700 mode of the new folder comes from CreateOwnerOnlyFolder itself. The
  // missing parent "work" is created along the way.
  const mode_t previousMask = ::umask(0);
  const std::error_code made = CreateOwnerOnlyFolder(Folder / "work" / "PASS");
  ::umask(previousMask);
  ASSERT_FALSE(made) << made.message();
  EXPECT_EQ(Mode(Folder / "work" / "PASS") & 0777, 0700u);
  EXPECT_TRUE(S_ISDIR(Mode(Folder / "work")));

  fs::create_directories(Folder / "older");
  // An existing folder set to 0750 must be left at 0750, not narrowed.
  fs::permissions(Folder / "older", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  EXPECT_FALSE(CreateOwnerOnlyFolder(Folder / "older"));
  EXPECT_EQ(Mode(Folder / "older") & 0777, 0750u);
  WriteFile(Folder / "a file", "");
  // A path that names a file gives an error.
  EXPECT_TRUE(CreateOwnerOnlyFolder(Folder / "a file"));
}

#else

// The first GetTokenInformation call only learns the buffer size. The SID's bytes are then copied
// out, so the result stands alone once the token is closed.
std::vector<std::uint8_t> CurrentUserSid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<std::uint8_t> user(size);
  EXPECT_TRUE(::GetTokenInformation(token, TokenUser, user.data(), size, &size));
  ::CloseHandle(token);
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  const auto* bytes = static_cast<const std::uint8_t*>(sid);
  return std::vector<std::uint8_t>(bytes, bytes + ::GetLengthSid(sid));
}

// The counts of a file's access list that the tests compare.
struct TFileAcl {
  bool ownedByUser = false;
  int userEntries = 0;
  int otherEntries = 0;  // entries for anyone but the user and the system account
};

// Wine rebuilds a file's list from its Unix mode and always names the system account, which on Windows holds
// every right anyway; it counts as nobody else.
TFileAcl ReadFileAcl(const fs::path& file) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  TFileAcl acl;
  // When the security information cannot be read, the test is failed and the default result is
  // returned, so the later checks fail as well.
  if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "no security information for " << file.string();
    return acl;
  }
  std::vector<std::uint8_t> user = CurrentUserSid();
  std::uint8_t systemSid[SECURITY_MAX_SID_SIZE];
  DWORD systemSize = sizeof systemSid;
  ::CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize);
  acl.ownedByUser = ::EqualSid(owner, user.data());
  // A missing list would grant everyone everything.
  if (!dacl) acl.otherEntries = 1;
  // Only allow entries for the user count as user entries. Any other entry, including a deny entry
  // for the user, counts as other unless it names the system account.
  for (DWORD index = 0; dacl && index < dacl->AceCount; ++index) {
    void* ace = nullptr;
    if (!::GetAce(dacl, index, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    const PSID sid = &allowed->SidStart;
    if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && ::EqualSid(sid, user.data()))
      ++acl.userEntries;
    else if (!::EqualSid(sid, systemSid))
      ++acl.otherEntries;
  }
  ::LocalFree(descriptor);
  return acl;
}

TEST_F(AtomicFileTest, OwnerOnlyFileAclGrantsTheOwnerAlone_otherFilesKeepWhatTheFolderHandsDown) {
  const fs::path secret = Folder / "secret";
  // This first file is written plainly, so it carries the rights the folder hands down.
  WriteFile(secret, "old");  // an older file with the folder's rights
  ASSERT_FALSE(WriteFileAtomic(secret, "new", TFileAccess::OwnerOnly));
  ASSERT_FALSE(WriteFileAtomic(Folder / "plain", "new", TFileAccess::Default));
  EXPECT_EQ(ReadWholeFile(secret), "new");

  const TFileAcl ownerOnly = ReadFileAcl(secret);
  EXPECT_TRUE(ownerOnly.ownedByUser);
  EXPECT_EQ(ownerOnly.userEntries, 1);
  EXPECT_EQ(ownerOnly.otherEntries, 0);
  // The plain file's wider list shows that ReadFileAcl can tell a narrow list from a wide one.
  EXPECT_GT(ReadFileAcl(Folder / "plain").otherEntries, 0) << "the check above tells the two apart";

  // A plain save over the secret keeps its narrow list; a new folder for secrets gets one too.
  ASSERT_FALSE(WriteFileAtomic(secret, "plain", TFileAccess::Default));
  EXPECT_EQ(ReadFileAcl(secret).otherEntries, 0);
  ASSERT_FALSE(CreateOwnerOnlyFolder(Folder / "PASS"));
  EXPECT_EQ(ReadFileAcl(Folder / "PASS").otherEntries, 0);
  EXPECT_EQ(ReadFileAcl(Folder / "PASS").userEntries, 1);
}

#endif

}  // namespace
