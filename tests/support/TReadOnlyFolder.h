#pragma once
// A folder that takes no new files for as long as this lives, as /opt does for a user. Mode bits stop a user but
// not root; for root the folder is also made immutable, which stops root too where the file system and the
// process's capabilities allow it. Holds() tells whether it worked, by a real write.

#include <QString>

class TReadOnlyFolder {
 public:
  explicit TReadOnlyFolder(QString folder);
  ~TReadOnlyFolder();
  TReadOnlyFolder(const TReadOnlyFolder&) = delete;
  TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

  bool Holds() const;

 private:
  QString folder_;
  bool immutable_ = false;
};

// For GTEST_SKIP when Holds() is false.
inline constexpr char ReadOnlyFolderUnavailable[] =
    "this user writes into any folder here (root, and the file system takes no immutable flag)";
