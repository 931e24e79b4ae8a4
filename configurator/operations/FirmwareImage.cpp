/*
 * Reads and checks ".eraw" firmware files. LoadFirmwareImage checks the file's size, reads it
 * whole and hands the bytes to ParseFirmwareImage. The parser checks the length word, then the
 * checksum, then walks the version text and, when the date flag is set, the date text, and makes
 * the rest one block. ParseFirmwareDate reads the build date with two small scanf-like readers
 * that advance a shared position.
 */
#include "FirmwareImage.h"

#include "ByteOrder.h"
#include "Cp1251.h"

#include <climits>
#include <fstream>
#include <system_error>
#include <utility>

namespace {

// A scanf-style "%d" read: leading white space, optional sign, at least one digit.
bool ReadInt(std::string_view text, std::size_t& pos, int& value) {
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  const std::size_t start = pos;
  long long parsed = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    parsed = parsed * 10 + (text[pos++] - '0');
    // The check after each digit stops the value at INT_MAX, so an overlong number fails the read
    // instead of wrapping.
    if (parsed > INT_MAX) return false;
  }
  // A sign alone, or no digit at all, is not a number.
  if (pos == start) return false;
  value = static_cast<int>(negative ? -parsed : parsed);
  return true;
}

bool ReadLiteral(std::string_view text, std::size_t& pos, char literal) {
  if (pos >= text.size() || text[pos] != literal) return false;
  ++pos;
  return true;
}

}  // namespace

std::uint16_t FirmwareImageChecksum(std::span<const std::uint8_t> file) {
  // A file of exactly 0x10000 bytes therefore sums nothing and checks as 0.
  const std::size_t count = file.size() % 0x10000;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; i += 2) {
    // Offset 4 is even, so both checksum bytes fall into one word, and that word counts as zero.
    const bool inChecksum = i == FirmwareChecksumOffset;
    std::uint32_t word = inChecksum ? 0 : file[i];
    // With an odd count the last byte is summed alone, as the low byte of its word.
    if (i + 1 < count && !inChecksum) word |= static_cast<std::uint32_t>(file[i + 1]) << 8;
    sum += word;
    // End-around carry: 0xFFFF + 0x0002 = 0x10001 becomes 0x0001 + 1 = 0x0002.
    if (sum > 0xFFFF) sum = (sum & 0xFFFF) + 1;
  }
  return static_cast<std::uint16_t>(sum);
}

std::optional<TFirmwareDate> ParseFirmwareDate(std::string_view text) {
  TFirmwareDate date;
  std::size_t pos = 0;
  // A space in the format matches any run of white space, as in scanf; ReadInt skips it already.
  const bool read = ReadInt(text, pos, date.day) && ReadLiteral(text, pos, '.') && ReadInt(text, pos, date.month) &&
                    ReadLiteral(text, pos, '.') && ReadInt(text, pos, date.year) && ReadInt(text, pos, date.hour) &&
                    ReadLiteral(text, pos, ':') && ReadInt(text, pos, date.minute) && ReadLiteral(text, pos, ':') &&
                    ReadInt(text, pos, date.second);
  if (!read || !IsValidFirmwareDate(date)) return std::nullopt;
  return date;
}

TFirmwareImageResult ParseFirmwareImage(std::span<const std::uint8_t> file, TFirmwareVersion& version,
                                        std::vector<TFirmwareBlock>& blocks) {
  if (file.size() < 4) return FirmwareImageTruncated;
  const std::uint32_t lengthWord = GetU32(file.data());
  // The date flag bit is masked off before comparing, so a file with a date still matches its own
  // size.
  if ((lengthWord & FirmwareLengthMask) != file.size()) return FirmwareImageBadLength;
  // All 8 header bytes (length, checksum, version length) must be present before the checksum is
  // read.
  if (file.size() < FirmwareVersionLengthOffset + 2) return FirmwareImageTruncated;
  if (FirmwareImageChecksum(file) != GetU16(file.data() + FirmwareChecksumOffset)) return FirmwareImageBadChecksum;

  std::size_t pos = FirmwareVersionLengthOffset;
  const std::size_t versionBytes = GetU16(file.data() + pos);
  pos += 2;
  // The length is compared with the bytes left rather than added to `pos`, so the test cannot
  // overflow.
  if (versionBytes > file.size() - pos) return FirmwareImageTruncated;
  TFirmwareVersion parsed;
  const std::string_view versionText(reinterpret_cast<const char*>(file.data() + pos), versionBytes);
  if (!parsed.ParseVersion(FromCp1251(versionText))) return FirmwareImageBadVersion;
  pos += versionBytes;

  if (lengthWord & FirmwareDateFlag) {
    if (file.size() - pos < 2) return FirmwareImageTruncated;
    const std::size_t dateBytes = GetU16(file.data() + pos);
    pos += 2;
    if (dateBytes > file.size() - pos) return FirmwareImageTruncated;
    const std::string_view dateText(reinterpret_cast<const char*>(file.data() + pos), dateBytes);
    // An unreadable date is no reason to refuse the firmware: the file simply has no build date.
    if (const auto date = ParseFirmwareDate(dateText)) parsed.date = *date;
    pos += dateBytes;
  }

  // Everything after the header texts is the payload; an empty result from Create is reported as
  // FirmwareImageBlockTooLarge.
  auto block = TFirmwareBlock::Create(FirmwareImageAreaAddress, file.subspan(pos));
  if (!block) return FirmwareImageBlockTooLarge;
  blocks.push_back(std::move(*block));
  // `blocks` and `version` change only here, after every check has passed.
  version = std::move(parsed);
  return FirmwareImageOk;
}

TFirmwareImageResult LoadFirmwareImage(const std::filesystem::path& path, TFirmwareVersion& version,
                                       std::vector<TFirmwareBlock>& blocks) {
  blocks.clear();
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return FirmwareImageUnreadable;
  const std::uintmax_t fileBytes = std::filesystem::file_size(path, error);
  if (error) return FirmwareImageUnreadable;
  // Nothing this large can be accepted; say so without reading it into memory.
  if (fileBytes > FirmwareImageMaxFileBytes) return FirmwareImageBlockTooLarge;

  std::ifstream in(path, std::ios::binary);
  if (!in) return FirmwareImageUnreadable;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(fileBytes));
  in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A short read, such as a file that shrank after its size was taken, counts as unreadable.
  if (static_cast<std::uintmax_t>(in.gcount()) != fileBytes) return FirmwareImageUnreadable;
  return ParseFirmwareImage(file, version, blocks);
}
