#pragma once
// SHA-256 of a file, for the digest check of a new program version. The updater links nothing but the system,
// so it carries its own.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

using TSha256Digest = std::array<std::uint8_t, 32>;

class TSha256 {
 public:
  TSha256();
  void Add(std::string_view bytes);
  TSha256Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state;
  std::array<std::uint8_t, 64> pending{};
  std::size_t pendingSize = 0;
  std::uint64_t totalBytes = 0;
};

// Nullopt when the file cannot be read to its end.
std::optional<TSha256Digest> Sha256OfFile(const std::filesystem::path& file);
