#pragma once
// The stable name under which pemu-sim offers its slave path (/dev/pts/N changes from run to run).

#include <string>

class TSimSymlink {
 public:
  TSimSymlink() = default;
  ~TSimSymlink();
  TSimSymlink(const TSimSymlink&) = delete;
  TSimSymlink& operator=(const TSimSymlink&) = delete;

  // Makes `linkPath` point to `target`. A symlink whose target is gone is replaced; anything else already at
  // `linkPath` (a file, or a link to something that exists, perhaps another simulator's) is left alone and the
  // call fails with `error` set.
  bool Create(const std::string& linkPath, const std::string& target, std::string& error);
  // Removes the link if it still points to our target; someone else's link at that path is kept.
  void Remove();

 private:
  std::string LinkPath;
  std::string Target;
};
