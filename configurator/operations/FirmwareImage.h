#pragma once
// The ".eraw" firmware container: length word with date flag, checksum, version text, optional build-date text,
// then the payload as one block.

#include "TFirmwareBlock.h"
#include "TFirmwareVersion.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

enum TFirmwareImageResult : int {
  FirmwareImageOk = 0,
  FirmwareImageUnreadable,  // missing, unreadable or not read whole (file load only)
  FirmwareImageBadLength,   // the length word is not the file's length
  FirmwareImageTruncated,   // a header field runs past the end of the file
  FirmwareImageBadChecksum,
  FirmwareImageBadVersion,     // the version text is not "NAME-major.minor..." nor "Unknown"
  FirmwareImageBlockTooLarge,  // payload over FirmwareBlockMaxBytes; the user is told FirmwareBlockTooLargeText
};

constexpr std::uint32_t FirmwareDateFlag = 0x80000000u;
constexpr std::uint32_t FirmwareLengthMask = 0x7FFFFFFFu;
constexpr std::size_t FirmwareChecksumOffset = 4;
constexpr std::size_t FirmwareVersionLengthOffset = 6;
// No valid file is larger: both texts at their longest and the largest payload.
constexpr std::size_t FirmwareImageMaxFileBytes = 8 + 0xFFFF + 2 + 0xFFFF + FirmwareBlockMaxBytes;

// End-around-carry sum of the little-endian words of the first (size mod 65536) bytes, with the stored checksum
// taken as zero. Only the low 16 bits of the length take part: a 70 000-byte file is summed over 4 464 bytes.
std::uint16_t FirmwareImageChecksum(std::span<const std::uint8_t> file);

// "day.month.year hour:minute:second"; nullopt unless all six numbers are read and form a valid date and time.
std::optional<TFirmwareDate> ParseFirmwareDate(std::string_view text);

// On success replaces `version` (the texts are read as Windows-1251) and appends one block at
// FirmwareImageAreaAddress to `blocks`. On failure neither is changed.
TFirmwareImageResult ParseFirmwareImage(std::span<const std::uint8_t> file, TFirmwareVersion& version,
                                        std::vector<TFirmwareBlock>& blocks);

// Clears `blocks`, then reads the file whole and parses it; a failed load leaves `blocks` empty so nothing stale
// can be sent, and `version` unchanged.
TFirmwareImageResult LoadFirmwareImage(const std::filesystem::path& path, TFirmwareVersion& version,
                                       std::vector<TFirmwareBlock>& blocks);
