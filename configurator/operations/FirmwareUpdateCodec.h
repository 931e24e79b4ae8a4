#pragma once
// Payloads of the boot-loader transfer: start header (command 2), blocks (command 6), finish (command 254),
// and the rule that decides whether the boot loader took one.

#include "TFirmwareBlock.h"
#include "TFirmwareVersion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Only this hardware type has the boot loader and flash layout below.
constexpr std::uint32_t UpdatableHardwareType = 40001;
constexpr std::uint32_t FirmwarePageBytes = 4096;
// Pages 4 to 23 hold the image; the pages below belong to the boot loader.
constexpr std::uint32_t ImageAreaStart = 4 * FirmwarePageBytes;  // 0x4000
constexpr std::uint32_t ImageAreaEnd = 24 * FirmwarePageBytes;   // 0x18000, exclusive
constexpr std::uint32_t ImageAreaBytes = ImageAreaEnd - ImageAreaStart;

constexpr std::size_t FirmwareBlockBytes = 504;
constexpr std::size_t FirmwareVersionFieldBytes = 16;
constexpr std::size_t FirmwareHeaderBytes = 28;
constexpr std::size_t FirmwareBlockHeaderBytes = 24;  // followed by the image bytes and their CRC
constexpr std::size_t FirmwareFinishBytes = 8;

// The boot loader leaves its transfer only on these eight bytes.
constexpr std::array<std::uint8_t, FirmwareFinishBytes> FirmwareFinishCode = {'B', 'O', 'O', 'T', 'E', 'X', 'I', 'T'};

enum TUpdateImageResult : int {
  UpdateImageOk = 0,
  UpdateImageWrongHardware,  // a sensor type without this boot loader
  UpdateImageNoBlock,        // the list does not hold exactly one block
  UpdateImageOutsideArea,    // does not start at the image area or runs past its end
  UpdateImageEmpty,
};

// Picks the bytes to send from the blocks of a loaded file; `image` is set only on UpdateImageOk and stays a view
// into the block.
TUpdateImageResult BuildUpdateImage(std::uint32_t hardwareType, const std::vector<TFirmwareBlock>& blocks,
                                    std::span<const std::uint8_t>& image);

// CRC-32/JAMCRC: the IEEE register from all ones, stored without the final inversion.
std::uint32_t FirmwareCrc(std::span<const std::uint8_t> bytes);

// Seconds since 2009-01-01 00:00:00 in a calendar of 31-day months, modulo 2^32. A file without a build date
// gives the stamp of 1899-12-30 00:00:00, which the boot loader has always received for such files.
std::uint32_t FirmwareBuildStamp(const TFirmwareDate& date);

// VersionText() in Windows-1251, cut to 16 bytes and padded with zero bytes.
std::array<std::uint8_t, FirmwareVersionFieldBytes> FirmwareVersionField(const TFirmwareVersion& version);
// The firmware text a sensor reports once it runs this image: the version field as the boot loader keeps it.
std::string InstalledFirmwareText(const TFirmwareVersion& version);

struct TFirmwareBlockSpan {
  std::uint32_t offset;
  std::uint32_t size;
  bool operator==(const TFirmwareBlockSpan&) const = default;
};

// Offsets and sizes of the blocks an image is sent in: 1009 bytes give 504 + 504 + 1.
std::vector<TFirmwareBlockSpan> SplitFirmwareImage(std::size_t imageBytes);

// Data of command 2: version field, image size, image CRC, build stamp.
std::vector<std::uint8_t> BuildFirmwareHeader(const TFirmwareVersion& version, std::span<const std::uint8_t> image);
// Data of command 6 for the block at `offset`: version field, offset, n, n image bytes (n = at most 504), their
// CRC. Empty when `offset` is not inside the image.
std::vector<std::uint8_t> BuildFirmwareBlock(const TFirmwareVersion& version, std::span<const std::uint8_t> image,
                                             std::size_t offset);
// Data of command 254.
std::vector<std::uint8_t> BuildFirmwareFinish();

enum TFirmwareReply : int {
  FirmwareReplyAccepted = 0,
  FirmwareReplyBadFrame,      // CheckReply refused the frame
  FirmwareReplyOtherCommand,  // a valid reply to another command
  FirmwareReplyNoStatus,      // a valid reply without data
  FirmwareReplyRejected,      // status byte other than 0x80
};

// Judges a boot-loader reply after CheckReply: `checkResult` is its result (the data length, or below zero),
// `answered` the command it found, `data` the data it moved to the buffer's start.
TFirmwareReply CheckFirmwareReply(std::uint8_t command, int checkResult, std::uint8_t answered,
                                  const std::uint8_t* data);
