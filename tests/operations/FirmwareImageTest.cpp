/*
 * Tests for reading firmware images: the checksum, ParseFirmwareImage on bytes in memory,
 * LoadFirmwareImage on files on disk, and the version, date and block types a parse fills.
 * MakeImage builds each image from a TImageRecipe, so a failing case breaks one field while the
 * length and checksum stay consistent. It computes the checksum with FoldedChecksum rather than
 * with the library's FirmwareImageChecksum. The layout it writes is a 4-byte little-endian total
 * length with the date flag in bit 31, a 2-byte checksum, a 2-byte version length and text, an
 * optional 2-byte date length and text, then the payload. Parse failures leave the caller's
 * version and blocks unchanged, while load failures empty the blocks.
 */
#include "FirmwareImage.h"
#include "TFirmwareBlock.h"
#include "TFirmwareVersion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Ones'-complement sum folded once at the end: the same value as adding with end-around carry, reached another way.
std::uint16_t FoldedChecksum(const Bytes& file) {
  // Only the first size-modulo-65536 bytes are summed: a 70000-byte file covers offsets 0 to 4463,
  // which ChecksumCoversOnlyLengthModulo65536 relies on.
  const std::size_t count = file.size() % 0x10000;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Offsets 4 and 5 hold the stored checksum itself, so they count as zero; otherwise the stored
    // value would change the sum it has to match.
    const std::uint8_t byte = (i == 4 || i == 5) ? 0 : file[i];
    // Even offsets are the low byte and odd offsets the high byte of a little-endian word, so a
    // trailing odd byte lands in the low half.
    total += i % 2 ? static_cast<std::uint64_t>(byte) << 8 : byte;
  }
  while (total > 0xFFFF) total = (total & 0xFFFF) + (total >> 16);
  // Carries have been folded back in by now: FF FF 02 00 sums to 0x10001, which folds to 0x0001 +
  // 0x1 = 0x0002.
  return static_cast<std::uint16_t>(total);
}

// Appends the low 16 bits of value, low byte first; higher bits are dropped, so a length delta
// only changes the field modulo 65536.
void PutU16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// An ".eraw" file as a firmware tool writes it; the knobs break one thing each.
struct TImageRecipe {
  // The defaults make a valid image with no date flag, which FileCases expects to parse as
  // RLZR-10.34; with one payload block.
  std::string version = "RLZR-10.34;";
  std::optional<std::string> date = std::nullopt;  // present: date flag set and the text written
  Bytes payload = {0xDE, 0xAD, 0xBE, 0xEF, 0x01};
  long lengthDelta = 0;          // added to the stored length
  int checksumDelta = 0;         // added to the stored checksum
  long versionLengthDelta = 0;   // added to the stored n
  long dateLengthDelta = 0;      // added to the stored d
  bool cutAfterVersion = false;  // file ends right after the version text
};

// Starts with zero placeholders for the length and checksum, appends the fields, then fills the
// length and only then the checksum, because the checksum covers the length bytes.
Bytes MakeImage(const TImageRecipe& recipe) {
  Bytes file(4, 0);
  PutU16(file, 0);
  PutU16(file, recipe.version.size() + recipe.versionLengthDelta);
  file.insert(file.end(), recipe.version.begin(), recipe.version.end());
  // With cutAfterVersion the date length field is skipped even though the date flag is still set
  // below, giving a file whose flag promises a field that is not there.
  if (recipe.date && !recipe.cutAfterVersion) {
    PutU16(file, recipe.date->size() + recipe.dateLengthDelta);
    file.insert(file.end(), recipe.date->begin(), recipe.date->end());
  }
  if (!recipe.cutAfterVersion) file.insert(file.end(), recipe.payload.begin(), recipe.payload.end());

  // The stored length counts the whole file, header included: the 14-byte hand-made image stores
  // 0x0E.
  std::uint32_t length = static_cast<std::uint32_t>(static_cast<long>(file.size()) + recipe.lengthDelta);
  // The date flag shares the length word, so the parser has to mask bit 31 before comparing
  // lengths for the dated cases to pass.
  if (recipe.date) length |= 0x80000000u;
  for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(length >> (8 * i));
  // The delta is added to the correct sum, so a checksumDelta of 1 gives a file whose checksum is
  // off by exactly one.
  const std::uint16_t checksum = static_cast<std::uint16_t>(FoldedChecksum(file) + recipe.checksumDelta);
  file[4] = static_cast<std::uint8_t>(checksum);
  file[5] = static_cast<std::uint8_t>(checksum >> 8);
  return file;
}

// Copies the span so EXPECT_EQ can compare it with a Bytes value.
Bytes ToBytes(std::span<const std::uint8_t> data) { return Bytes(data.begin(), data.end()); }

TEST(FirmwareImageChecksum, AddsLittleEndianWordsWithEndAroundCarry) {
  struct Row {
    const char* name;
    Bytes file;
    std::uint16_t expected;
  };
  // In the zero-checksum row, AA BB sit at offsets 4 and 5 and are skipped, leaving 0x07 at even
  // offset 6 as a low byte.
  const Row rows[] = {
      {"empty", {}, 0x0000},
      {"odd last byte is the low half", {0x01}, 0x0001},
      {"little-endian words", {0x34, 0x12, 0x01, 0x00}, 0x1235},
      {"carry wraps into bit 0", {0xFF, 0xFF, 0x02, 0x00}, 0x0002},
      {"stored checksum counts as zero", {0x00, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0x07}, 0x0007},
      // 0E 00 00 00 | cs | 05 00 | "A-1.2" | 01: 000E + 0005 + 2D41 + 2E31 + 0132.
      {"small image by hand", {0x0E, 0, 0, 0, 0x99, 0x99, 5, 0, 'A', '-', '1', '.', '2', 0x01}, 0x5CB7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FirmwareImageChecksum(row.file), row.expected);
  }
}

TEST(ParseFirmwareImage, HandMadeSmallImageIsAccepted) {
  // The sum 0x5CB7 from the checksum test is stored low byte first as B7 5C; bit 31 of the length
  // is clear, so no date field follows the version and the last byte is the payload.
  const Bytes file = {0x0E, 0, 0, 0, 0xB7, 0x5C, 5, 0, 'A', '-', '1', '.', '2', 0x01};
  TFirmwareVersion version;
  std::vector<TFirmwareBlock> blocks;
  ASSERT_EQ(ParseFirmwareImage(file, version, blocks), FirmwareImageOk);
  EXPECT_EQ(version.VersionText(), "A-1.2");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(ToBytes(blocks[0].Data()), Bytes{0x01});
}

TEST(ParseFirmwareImage, FileCases) {
  struct Row {
    const char* name;
    TImageRecipe recipe;
    TFirmwareImageResult result;
    const char* versionText;
    const char* dateText;
  };
  // Shown when there is no date, or when the date text in the file does not parse.
  const char* unknownDate = "неизвестна";
  // Date text that does not parse, an empty one included, still gives FirmwareImageOk with the
  // date unknown; a valid one is shown with hyphens in place of the file's dots. The truncation
  // rows empty the payload so that a field length one too large reaches past the end of the file
  // instead of into payload bytes.
  const Row rows[] = {
      {"no date flag", {}, FirmwareImageOk, "RLZR-10.34;", unknownDate},
      {"with build date", {.date = "07.11.2012 14:30:18"}, FirmwareImageOk, "RLZR-10.34;", "07-11-2012 14:30:18"},
      {"31 February is no date but the file is fine",
       {.date = "31.02.2012 10:00:00"},
       FirmwareImageOk,
       "RLZR-10.34;",
       unknownDate},
      {"unreadable date text", {.date = "yesterday"}, FirmwareImageOk, "RLZR-10.34;", unknownDate},
      {"empty date text", {.date = ""}, FirmwareImageOk, "RLZR-10.34;", unknownDate},
      {"Unknown version", {.version = "Unknown"}, FirmwareImageOk, "unk-0.1", unknownDate},
      {"empty payload", {.payload = {}}, FirmwareImageOk, "RLZR-10.34;", unknownDate},
      {"stored length one larger", {.lengthDelta = 1}, FirmwareImageBadLength, nullptr, nullptr},
      {"stored length one smaller", {.lengthDelta = -1}, FirmwareImageBadLength, nullptr, nullptr},
      {"checksum off by one", {.checksumDelta = 1}, FirmwareImageBadChecksum, nullptr, nullptr},
      {"version without hyphen", {.version = "RLZR10.34"}, FirmwareImageBadVersion, nullptr, nullptr},
      {"version starting with hyphen", {.version = "-10.34"}, FirmwareImageBadVersion, nullptr, nullptr},
      {"version length past the end",
       {.payload = {}, .versionLengthDelta = 1},
       FirmwareImageTruncated,
       nullptr,
       nullptr},
      {"date length past the end",
       {.date = "07.11.2012 14:30:18", .payload = {}, .dateLengthDelta = 1},
       FirmwareImageTruncated,
       nullptr,
       nullptr},
      {"date flag but no date length field",
       {.date = "", .cutAfterVersion = true},
       FirmwareImageTruncated,
       nullptr,
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TFirmwareVersion version;
    std::vector<TFirmwareBlock> blocks;
    ASSERT_EQ(ParseFirmwareImage(MakeImage(row.recipe), version, blocks), row.result);
    // A fresh TFirmwareVersion reads as "Empty", so this shows a failed parse wrote nothing into
    // it.
    if (row.result != FirmwareImageOk) {
      EXPECT_TRUE(blocks.empty());
      EXPECT_EQ(version.VersionText(), "Empty");
      continue;
    }
    EXPECT_EQ(version.VersionText(), row.versionText);
    EXPECT_EQ(version.DateText(), row.dateText);
    ASSERT_EQ(blocks.size(), 1u);
    // In every passing row the payload becomes a single block placed at FirmwareImageAreaAddress.
    EXPECT_EQ(blocks[0].Address(), FirmwareImageAreaAddress);
    EXPECT_EQ(ToBytes(blocks[0].Data()), row.recipe.payload);
  }
}

TEST(ParseFirmwareImage, ShortFilesAreRefusedWithoutReadingPastThem) {
  for (std::size_t size = 0; size < 8; ++size) {
    SCOPED_TRACE(size);
    Bytes file(size, 0);
    // Setting byte 0 to the size makes the stored length agree with the actual size for sizes 1 to
    // 7, so a length mismatch alone is not what refuses them; each file is shorter than the 8
    // bytes of length, checksum and version-length fields.
    if (size >= 1) file[0] = static_cast<std::uint8_t>(size);
    TFirmwareVersion version;
    std::vector<TFirmwareBlock> blocks;
    EXPECT_NE(ParseFirmwareImage(file, version, blocks), FirmwareImageOk);
    EXPECT_TRUE(blocks.empty());
  }
}

TEST(ParseFirmwareImage, VersionTextIsReadAsWindows1251) {
  TImageRecipe recipe;
  recipe.version = "\xCF\xC5\xCC\xD3-1.55";  // ПЕМУ in Windows-1251
  TFirmwareVersion version;
  std::vector<TFirmwareBlock> blocks;
  ASSERT_EQ(ParseFirmwareImage(MakeImage(recipe), version, blocks), FirmwareImageOk);
  // The name before the hyphen is converted from Windows-1251, so it compares equal to the
  // literal.
  EXPECT_EQ(version.name, "ПЕМУ");
  EXPECT_EQ(version.VersionText(), "ПЕМУ-1.55");
}

// ParseFirmwareImage appends a block on success and leaves both outputs alone on failure, unlike
// LoadFirmwareImage, which empties the blocks when it fails.
TEST(ParseFirmwareImage, AppendsOnSuccessAndChangesNothingOnFailure) {
  TFirmwareVersion version;
  std::vector<TFirmwareBlock> blocks;
  ASSERT_EQ(ParseFirmwareImage(MakeImage({.date = "07.11.2012 14:30:18"}), version, blocks), FirmwareImageOk);

  TImageRecipe broken;
  broken.version = "OTHER-2.1";
  broken.checksumDelta = 1;
  // The broken image carries another version, so an unchanged version text shows nothing from it
  // was stored.
  EXPECT_EQ(ParseFirmwareImage(MakeImage(broken), version, blocks), FirmwareImageBadChecksum);
  EXPECT_EQ(version.VersionText(), "RLZR-10.34;");
  EXPECT_EQ(version.DateText(), "07-11-2012 14:30:18");
  EXPECT_EQ(blocks.size(), 1u);

  // A later image without a date must not inherit the earlier one's.
  ASSERT_EQ(ParseFirmwareImage(MakeImage({.version = "OTHER-2.1"}), version, blocks), FirmwareImageOk);
  EXPECT_EQ(version.VersionText(), "OTHER-2.1");
  EXPECT_EQ(version.DateText(), "неизвестна");
  // Blocks are appended rather than replaced: the second success makes two.
  EXPECT_EQ(blocks.size(), 2u);
}

TEST(ParseFirmwareImage, ChecksumCoversOnlyLengthModulo65536) {
  TImageRecipe recipe;
  // The 8 header bytes (length, checksum, version length), the version text and this payload make
  // a 70000-byte file with no date field.
  recipe.payload.assign(70000 - 8 - recipe.version.size(), 0x5A);
  Bytes file = MakeImage(recipe);
  ASSERT_EQ(file.size(), 70000u);

  struct Row {
    const char* name;
    std::size_t offset;
    TFirmwareImageResult result;
  };
  // 70000 mod 65536 = 4464, so offsets 0 to 4463 are summed: a flipped bit at 4463 breaks the
  // checksum, one at 4464 or later goes unnoticed.
  const Row rows[] = {
      {"last covered byte", 4463, FirmwareImageBadChecksum},
      {"first byte past the covered part", 4464, FirmwareImageOk},
      {"near the end", 69999, FirmwareImageOk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes changed = file;
    // Flipping the lowest bit changes the byte whatever its value.
    changed[row.offset] ^= 0x01;
    TFirmwareVersion version;
    std::vector<TFirmwareBlock> blocks;
    EXPECT_EQ(ParseFirmwareImage(changed, version, blocks), row.result);
  }
}

TEST(ParseFirmwareImage, PayloadLimitIsTwoMebibytes) {
  // The exact limit is accepted and one byte more is refused.
  for (const std::size_t payloadBytes : {FirmwareBlockMaxBytes, FirmwareBlockMaxBytes + 1}) {
    SCOPED_TRACE(payloadBytes);
    TImageRecipe recipe;
    recipe.payload.assign(payloadBytes, 0x11);
    TFirmwareVersion version;
    std::vector<TFirmwareBlock> blocks;
    const TFirmwareImageResult result = ParseFirmwareImage(MakeImage(recipe), version, blocks);
    if (payloadBytes <= FirmwareBlockMaxBytes) {
      EXPECT_EQ(result, FirmwareImageOk);
      ASSERT_EQ(blocks.size(), 1u);
      EXPECT_EQ(blocks[0].Size(), payloadBytes);
    } else {
      // The oversized payload is refused without storing anything, so the version stays "Empty".
      EXPECT_EQ(result, FirmwareImageBlockTooLarge);
      EXPECT_TRUE(blocks.empty());
      EXPECT_EQ(version.VersionText(), "Empty");
    }
  }
}

class FirmwareImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test processes may run side by side: a random name keeps their folders apart.
    folder = std::filesystem::temp_directory_path() / ("pemu-fw-" + std::to_string(std::random_device{}()));
    // Removing first clears anything an earlier run left under the same name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::filesystem::path Write(const std::string& name, const Bytes& bytes) {
    const auto path = folder / name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path folder;
};

TEST_F(FirmwareImageFile, LoadsAFileFromDisk) {
  const TImageRecipe recipe{.date = "07.11.2012 14:30:18", .payload = Bytes(3000, 0xA5)};
  TFirmwareVersion version;
  std::vector<TFirmwareBlock> blocks;
  ASSERT_EQ(LoadFirmwareImage(Write("fw.eraw", MakeImage(recipe)), version, blocks), FirmwareImageOk);
  EXPECT_EQ(version.VersionText(), "RLZR-10.34;");
  EXPECT_EQ(version.DateText(), "07-11-2012 14:30:18");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(ToBytes(blocks[0].Data()), recipe.payload);
}

TEST_F(FirmwareImageFile, FailedLoadLeavesNoStaleBlocksAndKeepsTheVersion) {
  TFirmwareVersion version;
  std::vector<TFirmwareBlock> blocks;
  // This load sets the version that every failed load below must keep.
  ASSERT_EQ(LoadFirmwareImage(Write("good.eraw", MakeImage({})), version, blocks), FirmwareImageOk);

  struct Row {
    const char* name;
    std::filesystem::path path;
    TFirmwareImageResult result;
  };
  // A missing path and a directory both come back as FirmwareImageUnreadable.
  const Row rows[] = {
      {"missing file", folder / "missing.eraw", FirmwareImageUnreadable},
      {"a folder", folder, FirmwareImageUnreadable},
      {"bad checksum", Write("bad.eraw", MakeImage({.version = "OTHER-2.1", .checksumDelta = 1})),
       FirmwareImageBadChecksum},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A stale block is pushed before each load, so every row checks that a failed load empties the
    // vector; three bytes are under the block limit, so Create returns a value to dereference.
    blocks.push_back(*TFirmwareBlock::Create(0, Bytes{1, 2, 3}));
    EXPECT_EQ(LoadFirmwareImage(row.path, version, blocks), row.result);
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(version.VersionText(), "RLZR-10.34;");
  }
}

TEST_F(FirmwareImageFile, OversizedFileIsRefusedAsTooLarge) {
  const auto path = folder / "huge.eraw";
  {
    std::ofstream out(path, std::ios::binary);
    // Seeking past the end and writing one byte makes a file of FirmwareImageMaxFileBytes + 1
    // bytes, one over the limit, without writing the bytes in between.
    out.seekp(static_cast<std::streamoff>(FirmwareImageMaxFileBytes));
    out.put('\0');
  }
  // The inner scope has closed the stream, so the file has its full size before it is loaded.
  TFirmwareVersion version;
  std::vector<TFirmwareBlock> blocks;
  // A file over the size limit gets the same result as an oversized block.
  EXPECT_EQ(LoadFirmwareImage(path, version, blocks), FirmwareImageBlockTooLarge);
  EXPECT_TRUE(blocks.empty());
}

TEST(TFirmwareVersion, ParseVersionCases) {
  struct Row {
    const char* text;
    bool ok;
    const char* name;
    std::uint16_t number;
    const char* suffix;
    const char* versionText;
  };
  const Row rows[] = {
      {"NAME-1.55", true, "NAME", 155, "", "NAME-1.55"},
      {"NAME-1.5b", true, "NAME", 105, "b", "NAME-1.5b"},
      {"RLZR-10.34;", true, "RLZR", 1034, ";", "RLZR-10.34;"},
      {"RLZR-10.34 ; \t\r\n", true, "RLZR", 1034, ";", "RLZR-10.34;"},
      {"NAME-10.05", true, "NAME", 1005, "", "NAME-10.5"},
      {"NAME-1.5.3b", true, "NAME", 105, "b", "NAME-1.5b"},
      {"PEMU-2.0-beta", true, "PEMU", 200, "-beta", "PEMU-2.0-beta"},
      {"NAME-655.35", true, "NAME", 65535, "", "NAME-655.35"},
      {"NAME-0.0", true, "NAME", 0, "", "?????"},
      {"Unknown", true, "unk", 1, "", "unk-0.1"},
      {"-1.5", false, "", 0, "", ""},
      {"NAME1.5", false, "", 0, "", ""},
      {"", false, "", 0, "", ""},
      {"unknown", false, "", 0, "", ""},
      {"NAME-1", false, "", 0, "", ""},
      {"NAME-1.", false, "", 0, "", ""},
      {"NAME-.5", false, "", 0, "", ""},
      {"NAME-x1.5", false, "", 0, "", ""},
      {"A-B-1.2", false, "", 0, "", ""},
      // Would come back as a different version text, which is what the boot loader is sent.
      {"NAME--1.5", false, "", 0, "", ""},
      {"NAME- 1.5", false, "", 0, "", ""},
      {"NAME-1.100", false, "", 0, "", ""},
      {"NAME-655.36", false, "", 0, "", ""},
      {"NAME-99999999999.1", false, "", 0, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TFirmwareVersion version;
    ASSERT_EQ(version.ParseVersion(row.text), row.ok);
    if (!row.ok) {
      EXPECT_EQ(version.VersionText(), "Empty");
      continue;
    }
    EXPECT_EQ(version.name, row.name);
    EXPECT_EQ(version.number, row.number);
    EXPECT_EQ(version.suffix, row.suffix);
    EXPECT_EQ(version.VersionText(), row.versionText);
  }
}

TEST(TFirmwareVersion, FailedParseKeepsTheRecordAndResetClearsIt) {
  TFirmwareVersion version;
  ASSERT_TRUE(version.ParseVersion("RLZR-10.34;"));
  // TFirmwareDate lists year, month, day, hour, minute and second in that order, as DateText's
  // output shows.
  version.date = {2012, 11, 7, 14, 30, 18};
  // A failed parse keeps the name, number, suffix and date set earlier.
  EXPECT_FALSE(version.ParseVersion("broken"));
  EXPECT_EQ(version.VersionText(), "RLZR-10.34;");
  EXPECT_EQ(version.DateText(), "07-11-2012 14:30:18");

  // "Unknown" replaces an earlier suffix too.
  ASSERT_TRUE(version.ParseVersion("Unknown"));
  EXPECT_EQ(version.VersionText(), "unk-0.1");

  // Reset returns every field to its default, which reads as "Empty" with the unknown date.
  version.Reset();
  EXPECT_EQ(version.name, "");
  EXPECT_EQ(version.suffix, "");
  EXPECT_EQ(version.number, 0);
  EXPECT_EQ(version.date, TFirmwareDate{});
  EXPECT_EQ(version.VersionText(), "Empty");
  EXPECT_EQ(version.DateText(), "неизвестна");
}

TEST(TFirmwareVersion, DateTextShowsAnyDayButTheZeroDay) {
  struct Row {
    TFirmwareDate date;
    const char* text;
  };
  // Only the day count decides: noon on the zero day still reads as unknown, while the day before
  // it, a count of minus one, is shown.
  const Row rows[] = {
      {{2012, 11, 7, 14, 30, 18}, "07-11-2012 14:30:18"},
      {{2009, 1, 1, 0, 0, 0}, "01-01-2009 00:00:00"},
      {{1899, 12, 29, 23, 59, 59}, "29-12-1899 23:59:59"},
      // The whole-day part of such a date-time is 0.
      {{1899, 12, 30, 12, 0, 0}, "неизвестна"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TFirmwareVersion version;
    version.date = row.date;
    EXPECT_EQ(version.DateText(), row.text);
  }
}

TEST(ParseFirmwareDate, Cases) {
  struct Row {
    const char* text;
    std::optional<TFirmwareDate> date;
  };
  // Fields are day.month.year hour:minute:second with one or two digits each, any run of spaces
  // between date and time, and trailing text ignored. 29 February needs a leap year under the
  // Gregorian rule, so 2000 passes and 1900 does not. Hours run 0 to 23, minutes and seconds 0 to
  // 59, year 0 is refused, and so is an oversized number.
  const Row rows[] = {
      {"07.11.2012 14:30:18", TFirmwareDate{2012, 11, 7, 14, 30, 18}},
      {"7.1.2012 1:2:3", TFirmwareDate{2012, 1, 7, 1, 2, 3}},
      {"07.11.2012   14:30:18 trailing", TFirmwareDate{2012, 11, 7, 14, 30, 18}},
      {"29.02.2012 23:59:59", TFirmwareDate{2012, 2, 29, 23, 59, 59}},
      {"29.02.2000 00:00:00", TFirmwareDate{2000, 2, 29, 0, 0, 0}},
      {"29.02.2013 00:00:00", std::nullopt},
      {"29.02.1900 00:00:00", std::nullopt},
      {"31.02.2012 10:00:00", std::nullopt},
      {"31.04.2012 10:00:00", std::nullopt},
      {"00.01.2012 10:00:00", std::nullopt},
      {"01.13.2012 10:00:00", std::nullopt},
      {"01.01.0 10:00:00", std::nullopt},
      {"01.01.2012 24:00:00", std::nullopt},
      {"01.01.2012 10:60:00", std::nullopt},
      {"01.01.2012 10:00:60", std::nullopt},
      {"01.01.2012 -1:00:00", std::nullopt},
      {"07.11.2012 14:30", std::nullopt},
      {"07/11/2012 14:30:18", std::nullopt},
      {"99999999999.11.2012 14:30:18", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseFirmwareDate(row.text), row.date);
  }
}

TEST(TFirmwareBlock, RefusesMoreThanTwoMebibytes) {
  Bytes data(FirmwareBlockMaxBytes, 0x42);
  // Create takes exactly FirmwareBlockMaxBytes and refuses one byte more by returning no value.
  auto block = TFirmwareBlock::Create(0x4000, data);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->Address(), 0x4000);
  EXPECT_EQ(block->Size(), FirmwareBlockMaxBytes);
  data[0] = 0x00;  // the block keeps its own copy
  EXPECT_EQ(block->Data()[0], 0x42);

  data.push_back(0x42);
  EXPECT_FALSE(TFirmwareBlock::Create(FirmwareImageAreaAddress, data).has_value());
  // The refusal message is a fixed constant, checked word for word.
  EXPECT_STREQ(FirmwareBlockTooLargeText, "Слишком большой размер блока прошивки");
}

}  // namespace
