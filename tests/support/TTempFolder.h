#pragma once
// A folder of a test's own under the system's temporary folder, removed with everything in it at the end. Its
// name is random, so two runs of the same tests at once never share a folder or delete each other's files.

#include <filesystem>
#include <string>

class TTempFolder {
 public:
  // `prefix` names the tests in the folder's name, to tell leftovers apart.
  explicit TTempFolder(const std::string& prefix = "pemu-test");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return folder; }

 private:
  std::filesystem::path folder;
};

// Random enough that parallel test processes never pick the same name.
std::string UniqueSuffix();
