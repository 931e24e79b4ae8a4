// Files replaced whole: the content, the rights a secret gets, and the old file surviving a failed save.
#include "AtomicFile.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#else
#include "TFileSizeLimit.h"

#include <sys/stat.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("pemu-atomic-" + std::to_string(std::random_device{}()));
    fs::create_directories(Folder);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }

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
  for (const std::string& content : {std::string("first, the longer content"), std::string("short"),
                                     std::string("\0\r\n\xFF", 4), std::string()}) {
    for (const TFileAccess access : {TFileAccess::Default, TFileAccess::OwnerOnly}) {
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
  EXPECT_TRUE(WriteFileAtomic(occupied, "new", TFileAccess::OwnerOnly));
  EXPECT_TRUE(fs::is_directory(occupied / "inner"));
  // A missing folder is not created here.
  EXPECT_TRUE(WriteFileAtomic(Folder / "missing" / "data.bin", "new", TFileAccess::Default));
  EXPECT_EQ(ReadWholeFile(file), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.bin", "occupied"}));
}

#ifndef _WIN32

mode_t Mode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST_F(AtomicFileTest, WriteFailingMidwayLeavesTheOldFile) {
  const fs::path secret = Folder / "secret";
  WriteFile(secret, "old secret");
  const std::string large(64 * 1024, 'x');
  {
    const TFileSizeLimit disk(4096);
    EXPECT_TRUE(WriteFileAtomic(secret, large, TFileAccess::OwnerOnly));
  }
  EXPECT_EQ(ReadWholeFile(secret), "old secret");
  EXPECT_EQ(Names(), std::vector<std::string>{"secret"});
}

TEST_F(AtomicFileTest, OwnerOnlyFileIsNeverWiderThan0600_otherFilesFollowTheUmask) {
  const fs::path file = Folder / "secret";
  WriteFile(file, "old");
  fs::permissions(file, fs::perms::all);
  const mode_t previousMask = ::umask(0);
  const std::error_code ownerOnly = WriteFileAtomic(file, "new", TFileAccess::OwnerOnly);
  ::umask(022);
  const std::error_code plain = WriteFileAtomic(Folder / "plain", "new", TFileAccess::Default);
  ::umask(previousMask);
  ASSERT_FALSE(ownerOnly);
  ASSERT_FALSE(plain);
  EXPECT_EQ(Mode(file) & 0777, 0600u);
  EXPECT_EQ(Mode(Folder / "plain") & 0777, 0644u);
}

TEST_F(AtomicFileTest, LinkAtTheTargetIsReplacedNotFollowed) {
  const fs::path elsewhere = Folder / "elsewhere";
  WriteFile(elsewhere, "untouched");
  const fs::path file = Folder / "secret";
  fs::create_symlink(elsewhere, file);
  ASSERT_FALSE(WriteFileAtomic(file, "new", TFileAccess::OwnerOnly));
  EXPECT_TRUE(S_ISREG(Mode(file)));
  EXPECT_EQ(ReadWholeFile(file), "new");
  EXPECT_EQ(ReadWholeFile(elsewhere), "untouched");
}

#else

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
  WriteFile(secret, "old");  // an older file with the folder's rights
  ASSERT_FALSE(WriteFileAtomic(secret, "new", TFileAccess::OwnerOnly));
  ASSERT_FALSE(WriteFileAtomic(Folder / "plain", "new", TFileAccess::Default));
  EXPECT_EQ(ReadWholeFile(secret), "new");

  const TFileAcl ownerOnly = ReadFileAcl(secret);
  EXPECT_TRUE(ownerOnly.ownedByUser);
  EXPECT_EQ(ownerOnly.userEntries, 1);
  EXPECT_EQ(ownerOnly.otherEntries, 0);
  EXPECT_GT(ReadFileAcl(Folder / "plain").otherEntries, 0) << "the check above tells the two apart";
}

#endif

}  // namespace
