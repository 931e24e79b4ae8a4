#pragma once
// One run of firmware bytes with the flash address it belongs at.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Bigger payloads are refused before any copy is made.
constexpr std::size_t FirmwareBlockMaxBytes = 2 * 1024 * 1024;
// Address of a block read from an image file: the start of the sensor's image area.
constexpr std::int32_t FirmwareImageAreaAddress = -1;

// Shown to the user in an error box when a payload passes FirmwareBlockMaxBytes.
inline constexpr char FirmwareBlockTooLargeText[] = "Слишком большой размер блока прошивки";

class TFirmwareBlock {
 public:
  // Copies `data`; nullopt when it is larger than FirmwareBlockMaxBytes.
  static std::optional<TFirmwareBlock> Create(std::int32_t address, std::span<const std::uint8_t> data);

  std::int32_t Address() const { return blockAddress; }
  std::uint32_t Size() const { return static_cast<std::uint32_t>(blockData.size()); }
  std::span<const std::uint8_t> Data() const { return blockData; }

 private:
  TFirmwareBlock(std::int32_t address, std::span<const std::uint8_t> data);

  std::int32_t blockAddress;
  std::vector<std::uint8_t> blockData;
};
