/*
 * Windows form of the whole-file saves. WriteFileAtomic chooses the temporary file's security: the
 * replaced file's own access list through TKeptSecurity, or an owner-only one through
 * TOwnerOnlySecurity. It creates the file with CREATE_NEW, writes and flushes it, then moves it
 * over the target with ReplaceFileDurably. Both security classes keep their descriptors and the
 * buffers those point into as members, so the object must outlive the CreateFileW or
 * CreateDirectoryW call that uses its Attributes(). Errors are system-category codes from
 * GetLastError.
 */
#include "AtomicFile.h"

#include <windows.h>

#include <aclapi.h>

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
    // A zero size means the size query itself failed.
    const bool haveUser = size != 0 && ::GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    const std::error_code tokenError = haveUser ? std::error_code{} : LastError();
    ::CloseHandle(token);
    if (tokenError) return tokenError;
    // The SID points into user_, which must stay unchanged while the descriptor is in use.
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;

    // Room for the ACL header and one allow entry holding the user's SID.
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
  // Meaningful only after Build succeeded, and only while this object lives.
  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  // Holds the TOKEN_USER whose SID the owner and the ACL entry point to.
  std::vector<std::uint8_t> user_;
  // Backing store of the one-entry ACL that descriptor_'s DACL points to.
  std::vector<std::uint8_t> acl_;
  // Absolute descriptor whose owner and DACL point into user_ and acl_.
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// The access list of the file being replaced, for the file that replaces it, so that a file its owner narrowed
// (an owner-only one, a private tare table) stays as narrow; a list the folder hands down is handed down again.
// An unreadable file has nothing to hand on: its successor gets what the folder hands down.
class TKeptSecurity {
 public:
  // Reads only the DACL; source_ owns the descriptor the system allocated, and dacl points into
  // it.
  explicit TKeptSecurity(const std::filesystem::path& file) {
    PACL dacl = nullptr;
    // A missing target fails here, so kept_ stays false and the new file gets what the folder
    // hands down.
    if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &source_) != ERROR_SUCCESS)
      return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // A file with no DACL at all is not copied either; its successor takes the folder's inherited
    // rights.
    if (!dacl || !::GetSecurityDescriptorControl(source_, &control, &revision) ||
        !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, dacl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, control & SE_DACL_PROTECTED))
      return;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    kept_ = true;
  }
  ~TKeptSecurity() {
    // descriptor_'s DACL points into source_, so Attributes() is usable only until this runs.
    if (source_) ::LocalFree(source_);
  }
  TKeptSecurity(const TKeptSecurity&) = delete;
  TKeptSecurity& operator=(const TKeptSecurity&) = delete;
  SECURITY_ATTRIBUTES* Attributes() { return kept_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR source_ = nullptr;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool kept_ = false;
};

std::error_code WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a DWORD count, so the bytes go in chunks of at most 1 GiB: 3 GiB is written
    // as three chunks.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return LastError();
    // A write that takes no bytes would loop for ever, so it counts as an I/O error.
    if (written == 0) return std::make_error_code(std::errc::io_error);
    done += written;
  }
  return {};
}

}  // namespace

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                TFileAccess access) {
  std::error_code error;
  const std::filesystem::path target = FollowLinks(path, error);
  if (error) return error;
  TOwnerOnlySecurity ownerOnly;
  // Read before any temporary file exists; for an OwnerOnly save its result is not used.
  TKeptSecurity kept(target);
  // Null when nothing could be kept: the new file then gets the folder's inherited rights.
  SECURITY_ATTRIBUTES* attributes = kept.Attributes();
  if (access == TFileAccess::OwnerOnly) {
    if (const std::error_code built = ownerOnly.Build()) return built;
    attributes = ownerOnly.Attributes();
  }

  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < CreateAttempts; ++attempt) {
    temporary = TemporaryPathBeside(target);
    // Share mode 0 keeps other handles out while it is written; CREATE_NEW never takes over an
    // existing name.
    file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name clash is retried, with a fresh name; any other failure ends the save.
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return LastError();
  }
  if (file == INVALID_HANDLE_VALUE) return std::make_error_code(std::errc::file_exists);

  error = WriteAll(file, bytes);
  // The data reach the disk before the move, so a crash cannot leave the target's name on a
  // partial file.
  if (!error && !::FlushFileBuffers(file)) error = LastError();
  if (!::CloseHandle(file) && !error) error = LastError();
  if (!error) error = ReplaceFileDurably(temporary, target);
  // On any failure the temporary file is removed and the target is left as it was.
  if (error) ::DeleteFileW(temporary.c_str());
  return error;
}

std::error_code ReplaceFileDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  // MOVEFILE_REPLACE_EXISTING lets the move replace the target; MOVEFILE_WRITE_THROUGH returns
  // only once the move is flushed to disk.
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return LastError();
  return {};
}

std::error_code CreateOwnerOnlyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
  if (error) return error;
  TOwnerOnlySecurity ownerOnly;
  if (const std::error_code built = ownerOnly.Build()) return built;
  // The owner-only descriptor applies at creation, so the folder never exists with wider rights.
  if (::CreateDirectoryW(folder.c_str(), ownerOnly.Attributes())) return {};
  const std::error_code made = LastError();
  // An existing folder counts as success and is left as it is; a file of that name returns
  // ERROR_ALREADY_EXISTS.
  return made.value() == ERROR_ALREADY_EXISTS && std::filesystem::is_directory(folder, error) ? std::error_code{}
                                                                                              : made;
}
