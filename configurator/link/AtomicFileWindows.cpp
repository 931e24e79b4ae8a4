#include "AtomicFile.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// Name collisions with another writer are retried this often before the save gives up.
constexpr int CreateAttempts = 16;

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

// A security descriptor that names the current user as owner and grants that user alone full access; inherited
// entries of the folder are blocked, so nobody else gains access through them.
class TOwnerOnlySecurity {
 public:
  std::error_code Build() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return LastError();
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool haveUser = size != 0 && ::GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    const std::error_code tokenError = haveUser ? std::error_code{} : LastError();
    ::CloseHandle(token);
    if (tokenError) return tokenError;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;

    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid));
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    if (!::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return LastError();
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return {};
  }
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  std::vector<std::uint8_t> user_;
  std::vector<std::uint8_t> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

std::error_code WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    done += written;
  }
  return {};
}

}  // namespace

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                TFileAccess access) {
  TOwnerOnlySecurity ownerOnly;
  SECURITY_ATTRIBUTES* attributes = nullptr;
  if (access == TFileAccess::OwnerOnly) {
    if (const std::error_code error = ownerOnly.Build()) return error;
    attributes = ownerOnly.Attributes();
  }

  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < CreateAttempts; ++attempt) {
    temporary = TemporaryPathBeside(path);
    file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  if (file == INVALID_HANDLE_VALUE) return std::make_error_code(std::errc::file_exists);

  std::error_code error = WriteAll(file, bytes);
  if (!error && !::FlushFileBuffers(file)) error = LastError();
  if (!::CloseHandle(file) && !error) error = LastError();
  if (!error) error = ReplaceFileDurably(temporary, path);
  if (error) ::DeleteFileW(temporary.c_str());
  return error;
}

std::error_code ReplaceFileDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return LastError();
  return {};
}
