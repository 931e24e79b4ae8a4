/*
 * Tests the update log from its pieces to its file: the stamp format, UTF-16LE encoding, UTF-8 to
 * UTF-16 conversion that replaces bad bytes, and the file that TUpdater::WriteUpdateLog writes.
 * The file tests read it back through ReadUpdateLog and check a BOM only on creation, appending
 * across TUpdater objects, keeping a foreign file's bytes, and a silent loss when the folder is
 * missing.
 */
#include "UpdateLog.h"

#include <gtest/gtest.h>

#include <string>

#include "TUpdater.h"
#include "UpdaterTestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(UpdateLogLine, StampIsZeroPaddedDayMonthYearTimeWithMilliseconds) {
  struct TCase {
    const char* name;
    TLogStamp stamp;
    std::u16string expected;
  };
  // The stamp fields go day, month, year, hour, minute, second, millisecond; milliseconds are
  // padded to three digits, so 6 gives 006 and 40 gives 040, and each line ends with a tab, the
  // message and CRLF.
  const TCase cases[] = {
      {"single digits padded", {1, 2, 2024, 3, 4, 5, 6}, u"[01.02.2024 03:04:05.006]\tA\r\n"},
      {"largest values", {31, 12, 1999, 23, 59, 59, 999}, u"[31.12.1999 23:59:59.999]\tA\r\n"},
      {"midnight, tens of ms", {9, 10, 2031, 0, 0, 0, 40}, u"[09.10.2031 00:00:00.040]\tA\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatLogLine(c.stamp, u"A"), c.expected);
  }
}

TEST(UpdateLogLine, EncodesLittleEndianUnitsIncludingSurrogatePairs) {
  // "Н" is U+041D; U+1F600 needs a surrogate pair.
  EXPECT_EQ(EncodeUtf16Le(u"Н\r\n"), std::string("\x1D\x04\r\x00\n\x00", 6));
  // A character beyond 16 bits becomes two units, each written low byte first.
  EXPECT_EQ(EncodeUtf16Le(u"\U0001F600"), std::string("\x3D\xD8\x00\xDE", 4));
}

TEST(UpdateLogLine, Utf8PathTextBecomesUtf16AndBadBytesAreReplaced) {
  struct TCase {
    const char* name;
    std::string utf8;
    std::u16string expected;
  };
  // Bad input gives one U+FFFD per rejected byte: two for the overlong slash, three for the
  // encoded surrogate, and one for the truncated sequence at the end.
  const TCase cases[] = {
      {"ascii", "/opt/a b", u"/opt/a b"},
      {"cyrillic", "/home/Пользователь", u"/home/Пользователь"},
      {"four-byte character", "x\xF0\x9F\x98\x80y", u"x\U0001F600y"},
      {"stray continuation byte",
       "a\x80"
       "b",
       u"a\xFFFD"
       u"b"},
      {"truncated sequence at end", "a\xD0", u"a\xFFFD"},
      {"overlong slash", "\xC0\xAF", u"\xFFFD\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"Windows-1251 name", "\xCF\xF0\xE8", u"\xFFFD\xFFFD\xFFFD"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected);
  }
}

class UpdateLogFile : public ::testing::Test {
 protected:
  TTempFolder temp;
  // The updater is rooted at the temp folder, and the log is expected directly inside it.
  TUpdater updater{temp.Path()};
  fs::path logFile = temp.Path() / "UpdateLog.log";
};

TEST_F(UpdateLogFile, FirstLineCreatesFileWithBomAndExactUtf16Text) {
  updater.WriteUpdateLog(u"Начало обновления.");

  const std::string bytes = ReadTextFile(logFile);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  // BOM, then "[dd.mm.yyyy hh:mm:ss.zzz]" (25 characters of two bytes), then the tail.
  const std::string expectedTail = EncodeUtf16Le(u"\tНачало обновления.\r\n");
  // The exact size leaves no room for a second BOM or any extra byte.
  ASSERT_EQ(bytes.size(), 2 + 25 * 2 + expectedTail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - expectedTail.size()), expectedTail);

  const TLogContent log = ReadUpdateLog(temp.Path());
  EXPECT_TRUE(log.linesWellFormed);
  EXPECT_EQ(log.messages, std::vector<std::string>{"Начало обновления."});
}

TEST_F(UpdateLogFile, LaterLinesAppendWithoutAnotherBom) {
  updater.WriteUpdateLog(u"one");
  // A second TUpdater on the same folder appends without a BOM, so the file itself, not the
  // object, decides whether one is written.
  TUpdater(temp.Path()).WriteUpdateLog(u"two");

  const TLogContent log = ReadUpdateLog(temp.Path());
  EXPECT_TRUE(log.startsWithBom);
  EXPECT_EQ(log.bomCount, 1);
  EXPECT_TRUE(log.linesWellFormed);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"one", "two"}));
}

TEST_F(UpdateLogFile, ExistingFileWithoutBomIsAppendedAsItIs) {
  const std::string earlier = EncodeUtf16Le(u"[01.01.2020 00:00:00.000]\told\r\n");
  WriteTextFile(logFile, earlier);

  updater.WriteUpdateLog(u"new");

  const std::string bytes = ReadTextFile(logFile);
  // The earlier bytes stay unchanged at the front, and no BOM is added to a file that lacks one.
  EXPECT_EQ(bytes.substr(0, earlier.size()), earlier);
  const TLogContent log = ReadUpdateLog(temp.Path());
  EXPECT_EQ(log.bomCount, 0);
  EXPECT_EQ(log.messages, (std::vector<std::string>{"old", "new"}));
}

TEST_F(UpdateLogFile, MissingLogFolderLosesTheLineQuietly) {
  TUpdater nowhere(temp.Path() / "missing");
  // Writing to a missing folder throws nothing and does not create the folder.
  nowhere.WriteUpdateLog(u"lost");
  EXPECT_FALSE(fs::exists(temp.Path() / "missing"));
}

}  // namespace
