#include "TTempFolder.h"

#include <random>
#include <sstream>

namespace fs = std::filesystem;

TTempFolder::TTempFolder(const std::string& prefix) {
  // create_directory reports false for a folder that is there already: that name belongs to someone else.
  do {
    folder = fs::temp_directory_path() / (prefix + "-" + UniqueSuffix());
  } while (!fs::create_directory(folder));
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

std::string UniqueSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  std::ostringstream text;
  text << std::hex << generator();
  return text.str();
}
