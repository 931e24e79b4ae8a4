/*
 * Builds the byte payloads of the boot-loader transfer and judges its replies. BuildUpdateImage
 * first picks the single block of a loaded file as the image. Its size and FirmwareCrc go into the
 * header, SplitFirmwareImage gives the offsets BuildFirmwareBlock is called with, and
 * BuildFirmwareFinish ends the transfer. Header and block payloads both start with the 16-byte
 * field from FirmwareVersionField. No function keeps state between calls.
 */
#include "FirmwareUpdateCodec.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "FrameCodec.h"

#include <algorithm>

namespace {

// Appends the fixed 16-byte field, so the fields after it sit at the same offsets whatever the
// length of the version text.
void PutVersion(std::vector<std::uint8_t>& out, const TFirmwareVersion& version) {
  const auto field = FirmwareVersionField(version);
  out.insert(out.end(), field.begin(), field.end());
}

}  // namespace

TUpdateImageResult BuildUpdateImage(std::uint32_t hardwareType, const std::vector<TFirmwareBlock>& blocks,
                                    std::span<const std::uint8_t>& image) {
  // Checked before the blocks, so a file for another hardware type reports the wrong hardware even
  // when its blocks are also unusable.
  if (hardwareType != UpdatableHardwareType) return UpdateImageWrongHardware;
  if (blocks.size() != 1) return UpdateImageNoBlock;
  const TFirmwareBlock& block = blocks.front();
  // The transfer carries offsets from the area start only, so a block must begin exactly there.
  const bool atAreaStart =
      block.Address() == FirmwareImageAreaAddress || block.Address() == static_cast<std::int32_t>(ImageAreaStart);
  // The area test comes before the empty test, so a zero-size block at the wrong address reports
  // UpdateImageOutsideArea; a fixed start plus this size limit keeps the image inside pages 4 to
  // 23.
  if (!atAreaStart || block.Size() > ImageAreaBytes) return UpdateImageOutsideArea;
  if (block.Size() == 0) return UpdateImageEmpty;
  // The view points into the caller's block and is valid only while `blocks` lives.
  image = block.Data();
  return UpdateImageOk;
}

std::uint32_t FirmwareCrc(std::span<const std::uint8_t> bytes) {
  return Crc32Update(0xFFFFFFFFu, bytes.data(), bytes.size());
}

std::uint32_t FirmwareBuildStamp(const TFirmwareDate& date) {
  // Each month counts 31 days (2678400 s) and each year 12 such months (32140800 s). Example:
  // 2009-02-01 00:00:00 gives 2678400 × 1 = 2678400. A date before 2009 gives a negative sum,
  // which the cast wraps modulo 2^32.
  const long long stamp = date.second + 60LL * date.minute + 3600LL * date.hour + 86400LL * (date.day - 1) +
                          2678400LL * (date.month - 1) + 32140800LL * (date.year - 2009);
  return static_cast<std::uint32_t>(stamp);
}

std::array<std::uint8_t, FirmwareVersionFieldBytes> FirmwareVersionField(const TFirmwareVersion& version) {
  std::array<std::uint8_t, FirmwareVersionFieldBytes> field{};
  const std::string text = ToCp1251(version.VersionText());
  // Text longer than 16 bytes is cut; shorter text keeps the zero fill of the value-initialised
  // array.
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

std::string InstalledFirmwareText(const TFirmwareVersion& version) {
  const auto field = FirmwareVersionField(version);
  // Stops at the first zero byte, dropping the padding; a full field with no zero byte is taken
  // whole.
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  // This is what WaitForRestart compares with the sensor's report: the version text after the
  // 16-byte cut and a round trip through Windows-1251.
  return FromCp1251(std::string(field.begin(), end));
}

std::vector<TFirmwareBlockSpan> SplitFirmwareImage(std::size_t imageBytes) {
  std::vector<TFirmwareBlockSpan> spans;
  // An image of zero bytes gives no spans; the last span holds the remainder, and exactly 504
  // bytes give one span {0, 504}.
  for (std::size_t offset = 0; offset < imageBytes; offset += FirmwareBlockBytes)
    spans.push_back({static_cast<std::uint32_t>(offset),
                     static_cast<std::uint32_t>(std::min(FirmwareBlockBytes, imageBytes - offset))});
  return spans;
}

std::vector<std::uint8_t> BuildFirmwareHeader(const TFirmwareVersion& version, std::span<const std::uint8_t> image) {
  std::vector<std::uint8_t> data;
  // 16 version bytes plus three 32-bit fields make the 28 bytes of FirmwareHeaderBytes.
  data.reserve(FirmwareHeaderBytes);
  PutVersion(data, version);
  AppendU32(data, static_cast<std::uint32_t>(image.size()));
  // This CRC covers the whole image; each block also carries a CRC of its own bytes.
  AppendU32(data, FirmwareCrc(image));
  AppendU32(data, FirmwareBuildStamp(version.date));
  return data;
}

std::vector<std::uint8_t> BuildFirmwareBlock(const TFirmwareVersion& version, std::span<const std::uint8_t> image,
                                             std::size_t offset) {
  // An offset at or past the end gives an empty payload rather than a block of zero bytes.
  if (offset >= image.size()) return {};
  const auto bytes = image.subspan(offset, std::min(FirmwareBlockBytes, image.size() - offset));
  std::vector<std::uint8_t> data;
  // 16 version + 4 offset + 4 size bytes make the 24-byte block header, followed by the data and a
  // 4-byte CRC, so a full block is 24 + 504 + 4 = 532 bytes.
  data.reserve(FirmwareBlockHeaderBytes + bytes.size() + 4);
  PutVersion(data, version);
  AppendU32(data, static_cast<std::uint32_t>(offset));
  AppendU32(data, static_cast<std::uint32_t>(bytes.size()));
  data.insert(data.end(), bytes.begin(), bytes.end());
  // The CRC covers only this block's image bytes, not its header fields.
  AppendU32(data, FirmwareCrc(bytes));
  return data;
}

std::vector<std::uint8_t> BuildFirmwareFinish() {
  return std::vector<std::uint8_t>(FirmwareFinishCode.begin(), FirmwareFinishCode.end());
}

TFirmwareReply CheckFirmwareReply(std::uint8_t command, int checkResult, std::uint8_t answered,
                                  const std::uint8_t* data) {
  // The tests run in order: refused frame, then reply to another command, then missing status. A
  // frame that answers another command is therefore never judged by its status byte, and only the
  // first data byte is ever read.
  if (checkResult < 0) return FirmwareReplyBadFrame;
  if (answered != command) return FirmwareReplyOtherCommand;
  if (checkResult == 0 || data == nullptr) return FirmwareReplyNoStatus;
  return data[0] == StatusDone ? FirmwareReplyAccepted : FirmwareReplyRejected;
}
