#include "AtomicFile.h"

#include <atomic>
#include <cstdio>
#include <random>

std::error_code WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, TFileAccess access) {
  return WriteFileAtomic(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), access);
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target) {
  // The counter keeps two saves of one process apart even when the random source repeats itself.
  static std::atomic<std::uint32_t> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", static_cast<unsigned>(random()),
                static_cast<unsigned>(counter.fetch_add(1) & 0xFFFF));
  std::filesystem::path temporary = target;
  temporary += suffix;
  return temporary;
}
