/*
 * Keeps a symlink at a chosen path that points to a given target, and removes it when replaced or
 * destroyed, but only while it still points to that target. Create refuses a path that is not a
 * link and a link whose target exists and differs. Otherwise it builds the link under a temporary
 * name and renames it into place.
 */
#include "TSimSymlink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  // readlink adds no terminating zero, so the returned length bounds the string. Any failure gives
  // an empty string, which never matches a non-empty target.
  const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
  return length < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

TSimSymlink::~TSimSymlink() { Remove(); }

bool TSimSymlink::Create(const std::string& linkPath, const std::string& target, std::string& error) {
  // Drops this object's earlier link, so one object tracks at most one link.
  Remove();
  struct stat linkStat {};
  if (lstat(linkPath.c_str(), &linkStat) == 0) {
    if (!S_ISLNK(linkStat.st_mode)) {
      error = linkPath + " exists and is not a symlink; it is left alone";
      return false;
    }
    struct stat targetStat {};
    // stat follows the link and succeeds only when its target exists. A dangling link fails here
    // and is replaced, and so is a link already pointing to `target`.
    if (stat(linkPath.c_str(), &targetStat) == 0 && LinkTarget(linkPath) != target) {
      error = linkPath + " points to " + LinkTarget(linkPath) +
              ", which exists (another simulator?); remove the link if it is stale";
      return false;
    }
  }
  // Made under a temporary name and renamed over the old link, so the name never points nowhere.
  const std::string temporary = linkPath + ".tmp-" + std::to_string(getpid());
  // Clears a leftover temporary name from a process with the same pid.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), linkPath.c_str()) != 0) {
    error = "cannot make the link " + linkPath + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  LinkPath = linkPath;
  Target = target;
  return true;
}

void TSimSymlink::Remove() {
  if (LinkPath.empty()) return;
  if (LinkTarget(LinkPath) == Target) unlink(LinkPath.c_str());
  LinkPath.clear();
  Target.clear();
}
