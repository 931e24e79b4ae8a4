#pragma once
// ".eraw" files made at test time: length word, checksum, version text, payload.

#include "FirmwareImage.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> MakeErawFile(const std::string& versionText,
                                              const std::vector<std::uint8_t>& payload) {
  // Sized once and filled in place: inserts after the 8-byte head trip a g++ 12 array-bounds false positive.
  std::vector<std::uint8_t> file(8 + versionText.size() + payload.size());
  file[6] = static_cast<std::uint8_t>(versionText.size());
  file[7] = static_cast<std::uint8_t>(versionText.size() >> 8);
  for (std::size_t i = 0; i < versionText.size(); ++i) file[8 + i] = static_cast<std::uint8_t>(versionText[i]);
  for (std::size_t i = 0; i < payload.size(); ++i) file[8 + versionText.size() + i] = payload[i];
  const auto length = static_cast<std::uint32_t>(file.size());
  for (int i = 0; i < 4; ++i) file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
  const std::uint16_t checksum = FirmwareImageChecksum(file);
  file[4] = static_cast<std::uint8_t>(checksum);
  file[5] = static_cast<std::uint8_t>(checksum >> 8);
  return file;
}

// Bytes that differ from block to block, so a block sent twice or out of place shows.
inline std::vector<std::uint8_t> MakeFirmwarePayload(std::size_t size) {
  std::vector<std::uint8_t> payload(size);
  for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return payload;
}

inline void WriteErawFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
