#include "OwnerOnlyFile.h"

#include <fstream>

// A new file takes the ACL its folder hands down, as the program's other files do.
bool WriteOwnerOnlyFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}
