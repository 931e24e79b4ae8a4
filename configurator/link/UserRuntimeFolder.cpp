/*
 * Finds a per-user folder for runtime files. It uses XDG_RUNTIME_DIR when that is an absolute
 * path; otherwise it creates a per-UID folder under the temp folder, owner-only, and checks it
 * with CheckOwnFolder. RuntimePath puts bare names in that folder and leaves names with a slash as
 * given.
 */
#include "UserRuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

bool CheckOwnFolder(const std::filesystem::path& folder, bool private_, std::string& error) {
  struct stat info {};
  // lstat, not stat, so a symlink at the path is seen as a link and fails the folder test below
  // instead of being followed.
  if (::lstat(folder.c_str(), &info) != 0) {
    error = folder.string() + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = folder.string() + " is not a folder";
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    error = folder.string() + " belongs to another user";
    return false;
  }
  // Private mode refuses any group or other permission bit; otherwise only group or other write is
  // refused. For example, 0755 passes the shared check but fails the private one.
  const mode_t forbidden = private_ ? (S_IRWXG | S_IRWXO) : (S_IWGRP | S_IWOTH);
  if ((info.st_mode & forbidden) != 0) {
    error = folder.string() + (private_ ? " is open to other users" : " is writable by other users");
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> UserRuntimeFolder(std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::filesystem::path(runtime);
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
  if (folder.empty()) folder = "/tmp";
  folder /= "pemu-runtime-" + std::to_string(::geteuid());
  // An existing folder is checked, never repaired: whoever made it first may not be us.
  if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    error = folder.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!CheckOwnFolder(folder, true, error)) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> RuntimePath(const std::string& name, std::string& error) {
  if (name.find('/') != std::string::npos) return std::filesystem::path(name);
  const std::optional<std::filesystem::path> folder = UserRuntimeFolder(error);
  if (!folder) return std::nullopt;
  return *folder / name;
}
