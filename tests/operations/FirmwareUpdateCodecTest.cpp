/*
 * Tests the firmware update codec: the 28-byte header that announces an image, the build stamp
 * inside it, the 16-byte version field, the cutting of an image into blocks and the framing of
 * each block, the finish payload, the check of a loaded image against hardware type and image
 * area, and the rules that judge the boot loader's reply. The helpers build expected values
 * independently of the codec. GetU32 reads words back out of built payloads, and CountingImage
 * gives bytes that depend on their position. Each test can therefore compare codec output byte for
 * byte.
 */
#include "FirmwareUpdateCodec.h"

#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Reads four bytes at the offset as a little-endian word, low byte first, so 09 00 00 00 gives 9.
// The caller must keep at + 3 inside the vector.
std::uint32_t GetU32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A text the parser refuses fails the calling test through EXPECT_TRUE, but the version is still
// returned. The default date is value-initialised, which the stamp table below treats as having no
// build date.
TFirmwareVersion Version(const char* text, TFirmwareDate date = {}) {
  TFirmwareVersion version;
  EXPECT_TRUE(version.ParseVersion(text));
  version.date = date;
  return version;
}

// A payload whose bytes differ with their position, so a block cut at the wrong offset shows.
Bytes CountingImage(std::size_t size) {
  Bytes image(size);
  // i * 7 alone repeats its low byte every 256 positions. Adding i / 256 shifts each run of 256,
  // so byte 1 is 7 and byte 257 is 1799 % 256 + 1 = 8, and blocks 256 bytes apart still differ.
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return image;
}

TEST(FirmwareUpdateCodec, HeaderBytesOfAKnownImage) {
  // The date only feeds the stamp: 3 years, 10 months and 6 days past the 2009 epoch give the
  // 123777018 in the last four expected bytes.
  const TFirmwareVersion version = Version("RLZR-10.34;", {2012, 11, 7, 14, 30, 18});
  const Bytes image = Ascii("123456789");
  const Bytes expected = {
      'R',  'L',  'Z',  'R',  '-', '1', '0', '.', '3', '4', ';', 0, 0, 0, 0, 0,  // version text, zero padded
      0x09, 0x00, 0x00, 0x00,                                                    // image size
      0xD9, 0xC6, 0x0B, 0x34,                                                    // CRC-32/JAMCRC of "123456789"
      0xFA, 0xAF, 0x60, 0x07,  // 18 + 60*30 + 3600*14 + 86400*6 + 2678400*10 + 32140800*3 = 123777018
  };
  // The header is 28 bytes: sixteen for the version, then size, CRC and stamp, each as a
  // little-endian word.
  EXPECT_EQ(BuildFirmwareHeader(version, image), expected);
}

TEST(FirmwareUpdateCodec, BuildStampCountsThirtyOneDayMonthsFrom2009) {
  struct Row {
    const char* name;
    TFirmwareDate date;
    std::uint32_t stamp;
  };
  // The no-date row traces the default date as 1899-12-30, which is -110 years, 11 months and 29
  // days: -3535488000 + 29462400 + 2505600 = -3503520000, or 791447296 modulo 2^32. For 2143, 134
  // * 32140800 = 4306867200 exceeds 2^32 by 11899904, while 133 years for 2142 still fit.
  const Row rows[] = {
      {"epoch", {2009, 1, 1, 0, 0, 0}, 0},
      {"one second", {2009, 1, 1, 0, 0, 1}, 1},
      {"every month has 31 days", {2009, 2, 1, 0, 0, 0}, 2678400},
      {"a year is 12 such months", {2010, 1, 1, 0, 0, 0}, 32140800},
      {"file example", {2012, 11, 7, 14, 30, 18}, 123777018},
      {"no build date: 1899-12-30, wrapped", {}, 791447296},
      {"last year before the wrap", {2142, 1, 1, 0, 0, 0}, 4274726400u},
      {"wraps modulo 2^32", {2143, 1, 1, 0, 0, 0}, 11899904},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // SCOPED_TRACE puts the row's name into any failure message, so one failing row is identified
    // inside the loop.
    EXPECT_EQ(FirmwareBuildStamp(row.date), row.stamp);
  }
}

TEST(FirmwareUpdateCodec, VersionFieldIsSixteenSingleByteCharacters) {
  struct Row {
    const char* name;
    TFirmwareVersion version;
    Bytes field;
  };
  // The field is always 16 bytes. A shorter text is zero padded and a longer one is cut. Cyrillic
  // is written one byte per letter in Windows-1251, and a version that was never parsed comes out
  // as the text Empty.
  const Row rows[] = {
      {"padded", Version("PEMU-1.55"), {'P', 'E', 'M', 'U', '-', '1', '.', '5', '5', 0, 0, 0, 0, 0, 0, 0}},
      {"cut to 16",
       Version("ABCDEFGHIJKLMN-1.2xyz"),
       {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', '-', '1'}},
      {"Cyrillic in Windows-1251",
       Version("ПЕМУ-1.5"),
       {0xCF, 0xC5, 0xCC, 0xD3, '-', '1', '.', '5', 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no version loaded", TFirmwareVersion{}, {'E', 'm', 'p', 't', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto field = FirmwareVersionField(row.version);
    // The field is a fixed-size container, so it is copied into a vector before comparing with the
    // row.
    EXPECT_EQ(Bytes(field.begin(), field.end()), row.field);
  }
}

TEST(FirmwareUpdateCodec, SplitGivesBlocksOfAtMost504) {
  struct Row {
    std::size_t imageBytes;
    std::vector<TFirmwareBlockSpan> spans;
  };
  // Each block starts where the previous one ended and holds at most 504 bytes. A zero-byte image
  // gives no block at all, and 1009 = 2 * 504 + 1 leaves a one-byte last block.
  const Row rows[] = {
      {0, {}},
      {1, {{0, 1}}},
      {504, {{0, 504}}},
      {505, {{0, 504}, {504, 1}}},
      {1009, {{0, 504}, {504, 504}, {1008, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.imageBytes);
    EXPECT_EQ(SplitFirmwareImage(row.imageBytes), row.spans);
  }

  // Over the whole image area, 162 blocks of 504 cover 81648 bytes and a 163rd block holds the
  // remaining 272, so the area is 81920 bytes.
  const auto full = SplitFirmwareImage(ImageAreaBytes);
  ASSERT_EQ(full.size(), 163u);
  EXPECT_EQ(full.back(), (TFirmwareBlockSpan{162 * 504, 272}));
}

TEST(FirmwareUpdateCodec, BlocksOfA1009ByteImageCarryOffsetSizeBytesAndCrc) {
  const TFirmwareVersion version = Version("RLZR-10.34;");
  // 1009 bytes make three blocks: two full ones and a one-byte tail, which exercises a short final
  // block.
  const Bytes image = CountingImage(1009);
  const auto versionField = FirmwareVersionField(version);

  Bytes joined;
  for (const TFirmwareBlockSpan& span : SplitFirmwareImage(image.size())) {
    SCOPED_TRACE(span.offset);
    const Bytes data = BuildFirmwareBlock(version, image, span.offset);
    // A block payload is the version field, the offset at byte 16, the size at byte 20, the data
    // at byte 24 and the CRC right after the data: 28 bytes of framing around each block.
    ASSERT_EQ(data.size(), 28u + span.size);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 16), Bytes(versionField.begin(), versionField.end()));
    EXPECT_EQ(GetU32(data, 16), span.offset);
    EXPECT_EQ(GetU32(data, 20), span.size);
    const Bytes bytes(data.begin() + 24, data.begin() + 24 + span.size);
    EXPECT_EQ(bytes, Bytes(image.begin() + span.offset, image.begin() + span.offset + span.size));
    // The CRC is of this block's bytes alone, register from all ones, not inverted.
    EXPECT_EQ(GetU32(data, 24 + span.size), Crc32Update(0xFFFFFFFFu, bytes.data(), bytes.size()));
    // Joining every block's data in order must rebuild the image, which shows the spans neither
    // overlap nor leave gaps.
    joined.insert(joined.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(joined, image);

  // An offset equal to the image size, or past it, yields an empty payload instead of a block.
  EXPECT_TRUE(BuildFirmwareBlock(version, image, 1009).empty());
  EXPECT_TRUE(BuildFirmwareBlock(version, image, 5000).empty());
}

TEST(FirmwareUpdateCodec, BlockCrcIsJamCrc) {
  const Bytes image = Ascii("123456789");
  const Bytes data = BuildFirmwareBlock(Version("A-1.0"), image, 0);
  ASSERT_EQ(data.size(), 28u + 9);
  // The nine data bytes occupy 24 to 32, so the CRC starts at 24 + 9 = 33. It equals the header's
  // CRC of the same text, so a block covering a whole image carries the image's CRC.
  EXPECT_EQ(GetU32(data, 33), 0x340BC6D9u);
}

TEST(FirmwareUpdateCodec, PayloadsFitTheirFramesWithoutPassword) {
  const TFirmwareVersion version = Version("RLZR-10.34;");
  // With 600 bytes the first block is a full one, which is why its payload must be 28 +
  // FirmwareBlockBytes long.
  const Bytes image = CountingImage(600);
  struct Row {
    std::uint8_t command;
    Bytes data;
    std::size_t dataBytes;
  };
  const Row rows[] = {
      {CMD_FW_HEADER, BuildFirmwareHeader(version, image), FirmwareHeaderBytes},
      {CMD_FW_BLOCK, BuildFirmwareBlock(version, image, 0), 28 + FirmwareBlockBytes},
      {CMD_FW_FINISH, BuildFirmwareFinish(), FirmwareFinishBytes},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.command));
    ASSERT_EQ(row.data.size(), row.dataBytes);
    std::uint8_t tx[FrameBufferBytes];
    TPassword password;
    password.fill('x');
    // The request is exactly 11 bytes longer than the payload, and the payload starts at byte 10.
    // The password filled with 'x' therefore takes no room in any of these frames.
    EXPECT_EQ(BuildRequest(tx, LinkSerial, 1, password, row.command, row.data, 0), 11 + row.dataBytes);
    EXPECT_EQ(Bytes(tx + 10, tx + 10 + row.dataBytes), row.data);
  }
  // The finish payload is the fixed FirmwareFinishCode and nothing more.
  EXPECT_EQ(BuildFirmwareFinish(), Bytes(FirmwareFinishCode.begin(), FirmwareFinishCode.end()));
}

TEST(FirmwareUpdateCodec, ImageAreaAcceptsOnlyType40001WithinPages4To23) {
  auto block = [](std::int32_t address, std::size_t size) {
    return *TFirmwareBlock::Create(address, CountingImage(size));
  };
  struct Row {
    const char* name;
    std::uint32_t hardwareType;
    std::vector<TFirmwareBlock> blocks;
    TUpdateImageResult result;
  };
  // Only hardware type 40001 passes, and 0 counts as wrong hardware. Exactly one block must be
  // given: two blocks report the same as none. It must start at 0x4000 and hold 1 to 81920 bytes,
  // so 0, 0x5000 and 81921 bytes are each refused.
  const Row rows[] = {
      {"file block", 40001, {block(FirmwareImageAreaAddress, 1009)}, UpdateImageOk},
      {"fills the area", 40001, {block(FirmwareImageAreaAddress, 81920)}, UpdateImageOk},
      {"block at the area start", 40001, {block(0x4000, 100)}, UpdateImageOk},
      {"one byte too many", 40001, {block(FirmwareImageAreaAddress, 81921)}, UpdateImageOutsideArea},
      {"into the boot loader pages", 40001, {block(0, 100)}, UpdateImageOutsideArea},
      {"not at the area start", 40001, {block(0x5000, 100)}, UpdateImageOutsideArea},
      {"empty image", 40001, {block(FirmwareImageAreaAddress, 0)}, UpdateImageEmpty},
      {"no block", 40001, {}, UpdateImageNoBlock},
      {"two blocks",
       40001,
       {block(FirmwareImageAreaAddress, 10), block(FirmwareImageAreaAddress, 10)},
       UpdateImageNoBlock},
      {"other hardware", 40002, {block(FirmwareImageAreaAddress, 1009)}, UpdateImageWrongHardware},
      {"no hardware reported", 0, {block(FirmwareImageAreaAddress, 1009)}, UpdateImageWrongHardware},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes untouched = {0xEE};
    // The output starts as a one-byte sentinel view. On success it must point at the block's own
    // data with the block's size. On any failure it must still point at the sentinel.
    std::span<const std::uint8_t> image = untouched;
    ASSERT_EQ(BuildUpdateImage(row.hardwareType, row.blocks, image), row.result);
    if (row.result == UpdateImageOk) {
      EXPECT_EQ(image.data(), row.blocks[0].Data().data());
      EXPECT_EQ(image.size(), row.blocks[0].Size());
    } else {
      EXPECT_EQ(image.data(), untouched.data());
    }
  }
}

TEST(FirmwareUpdateCodec, ReplyRules) {
  const std::uint8_t done[] = {StatusDone, 0x00};
  const std::uint8_t refused[] = {0x00};
  struct Row {
    const char* name;
    int checkResult;
    std::uint8_t answered;
    const std::uint8_t* data;
    TFirmwareReply reply;
  };
  // checkResult stands in for CheckReply's result. The rows pass 2 with the two-byte done reply, 1
  // with the one-byte refused reply, 0 for no data, and Transact codes for a frame that failed. A
  // reply naming another command is reported as such even when its status is the done one.
  const Row rows[] = {
      {"status 0x80", 2, CMD_FW_BLOCK, done, FirmwareReplyAccepted},
      {"other status", 1, CMD_FW_BLOCK, refused, FirmwareReplyRejected},
      {"another command", 2, CMD_FW_HEADER, done, FirmwareReplyOtherCommand},
      {"no data", 0, CMD_FW_BLOCK, done, FirmwareReplyNoStatus},
      {"not for this sensor", TransactNoReply, CMD_FW_BLOCK, done, FirmwareReplyBadFrame},
      {"bad frame", TransactBadFrame, CMD_FW_BLOCK, done, FirmwareReplyBadFrame},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(CheckFirmwareReply(CMD_FW_BLOCK, row.checkResult, row.answered, row.data), row.reply);
  }
}

TEST(FirmwareUpdateCodec, ReplyRulesAfterTheFrameCheck) {
  // As the update reads a reply: CheckReply first, then the boot loader's rule on what it left.
  auto judge = [](std::uint8_t command, std::uint8_t status) {
    // The reply frame is built by hand with Crc8 over its first eight bytes appended, so
    // CheckReply accepts it and only the firmware rule decides the outcome.
    std::vector<std::uint8_t> frame = {ReplyStart, 5, ReplyType, 9, 0, 0, command, status};
    frame.push_back(Crc8(frame.data(), frame.size()));
    std::uint8_t answered = 0;
    const int result = CheckReply(LinkSerial, frame, 5, 0, answered);
    return CheckFirmwareReply(CMD_FW_FINISH, result, answered, frame.data());
  };
  EXPECT_EQ(judge(CMD_FW_FINISH, StatusDone), FirmwareReplyAccepted);
  // Any status other than StatusDone, here 0x81, counts as a rejection.
  EXPECT_EQ(judge(CMD_FW_FINISH, 0x81), FirmwareReplyRejected);
  // A valid frame that answers the block command while finish was sent is reported as another
  // command, not accepted.
  EXPECT_EQ(judge(CMD_FW_BLOCK, StatusDone), FirmwareReplyOtherCommand);
}

}  // namespace
