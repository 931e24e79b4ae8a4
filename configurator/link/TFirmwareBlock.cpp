/*
 * Firmware blocks are made only through Create, which refuses oversized data before the private
 * constructor copies it.
 */
#include "TFirmwareBlock.h"

TFirmwareBlock::TFirmwareBlock(std::int32_t address, std::span<const std::uint8_t> data)
    : blockAddress(address), blockData(data.begin(), data.end()) {}

std::optional<TFirmwareBlock> TFirmwareBlock::Create(std::int32_t address, std::span<const std::uint8_t> data) {
  if (data.size() > FirmwareBlockMaxBytes) return std::nullopt;
  return TFirmwareBlock(address, data);
}
