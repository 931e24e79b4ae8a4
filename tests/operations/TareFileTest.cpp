/*
 * Checks the tare-table text file from both ends. BuildTareFile and BuildAutoTareFile turn grid
 * rows into UTF-16 LE bytes. ParseTareFile decodes several encodings and turns lines into volume
 * and raw points. SaveTareFile and LoadTareFile move those bytes to and from disk. Built bytes are
 * fed straight back into the parser, so a format change on one side fails a check on the other;
 * the last tests pin the file name and keep number reading and printing independent of the process
 * locale.
 */
#include "TareFile.h"

#include "Cp1251.h"
#include "TareCodec.h"
#include "FileContents.h"
#include "TTempFolder.h"

#ifndef _WIN32
#include "TFileSizeLimit.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Prepends the little-endian byte order mark, then writes each UTF-16 code unit low byte first, so
// U+041B becomes the bytes 1B 04.
std::string Utf16Le(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (const char16_t unit : text) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

// Same as Utf16Le but with the big-endian mark and the high byte first, so U+041B becomes 04 1B.
std::string Utf16Be(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  for (const char16_t unit : text) {
    out += static_cast<char>(unit >> 8);
    out += static_cast<char>(unit & 0xFF);
  }
  return out;
}

// Volumes are compared with exact float equality. An ASSERT failure returns from this helper only,
// which keeps the loop from indexing past a shorter Points vector.
void ExpectPoints(const TTareFileLoad& load, const std::vector<TTareFilePoint>& expected) {
  ASSERT_EQ(load.Result, TareFileOk);
  ASSERT_EQ(load.Points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(load.Points[i].Volume, expected[i].Volume) << "point " << i;
    EXPECT_EQ(load.Points[i].Raw, expected[i].Raw) << "point " << i;
  }
}

// temp must stay declared before Folder: members are initialised in declaration order, and Folder
// reads temp.Path().
class TareFileOnDisk : public ::testing::Test {
 protected:
  TTempFolder temp{"pemu-tarefile"};
  const fs::path Folder = temp.Path();
};

TEST(TareFileSave, TareFileIsUtf16LeWithHeaderAndCrLf) {
  // The third cell of each row is never written; only volume and raw value follow the header, each
  // line ending in CR LF.
  const std::string bytes = BuildTareFile({{"12.5", "100", ""}, {"40", "2000", "ignored"}});
  EXPECT_EQ(bytes, Utf16Le(u"Литры\tЗначение АЦП\r\n12.5\t100\r\n40\t2000\r\n"));
}

TEST(TareFileSave, RowsWithAnEmptyCellAreLeftOutAndTextsStayUnchanged) {
  // Only rows with both volume and raw text survive, so the second, third and fifth rows are
  // dropped; kept texts are copied verbatim, blanks, exponent and "-0" included.
  const std::string bytes =
      BuildTareFile({{"0,29", "1", ""}, {"", "2", ""}, {"3", "", ""}, {" 1e2 ", "-0", ""}, {"", "", ""}});
  EXPECT_EQ(bytes, Utf16Le(u"Литры\tЗначение АЦП\r\n0,29\t1\r\n 1e2 \t-0\r\n"));
}

TEST(TareFileSave, AutoTareFileHasAFrequencyColumnAfterTwoTabs) {
  // The middle row is dropped for its empty volume even though raw value and frequency are
  // present.
  const std::string bytes = BuildAutoTareFile({{"1.50", "300", "50"}, {"", "310", "51"}, {"3.00", "320", "52"}});
  EXPECT_EQ(bytes, Utf16Le(u"Литры\tЗначение АЦП\tЧастота\r\n1.50\t300\t\t50\r\n3.00\t320\t\t52\r\n"));
  // The tare load reads the first two values of such lines.
  ExpectPoints(ParseTareFile(bytes), {{1.5f, 300}, {3.0f, 320}});
}

TEST(TareFileLoad, EveryEncodingGivesTheSamePoints) {
  // The same table as UTF-8 bytes and as UTF-16 units; DecodeTextFile must give the UTF-8 form for
  // every case, including Windows-1251, which has no byte order mark.
  const std::string text = "Литры\tЗначение АЦП\r\n0\t10\r\n12.5\t200\r\n40\t-3\r\n";
  const std::u16string wide = u"Литры\tЗначение АЦП\r\n0\t10\r\n12.5\t200\r\n40\t-3\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-16 LE", Utf16Le(wide)},
      {"UTF-16 BE", Utf16Be(wide)},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + text},
      {"Windows-1251", ToCp1251(text)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeTextFile(c.bytes), text);
    ExpectPoints(ParseTareFile(c.bytes), {{0.0f, 10}, {12.5f, 200}, {40.0f, -3}});
  }
}

TEST(TareFileLoad, CommaAndPointDecimalsLoadAlike) {
  const TTareFileLoad comma = ParseTareFile("h\r\n12,5\t100\r\n0,29\t7\r\n");
  const TTareFileLoad point = ParseTareFile("h\r\n12.5\t100\r\n0.29\t7\r\n");
  ExpectPoints(comma, {{12.5f, 100}, {0.29f, 7}});
  ExpectPoints(point, {{12.5f, 100}, {0.29f, 7}});
  // Printing uses a point and gives "0.29" back for the float read from "0,29".
  EXPECT_EQ(FormatTareVolume(comma.Points[1].Volume), "0.29");
}

TEST(TareFileLoad, LinesWithoutBothValuesAreSkipped) {
  const std::string file =
      "12.5\t999\n"  // the first line is the header whatever it holds
      "Литры\tЗначение АЦП\n"
      "abc\n"
      "12.5\n"  // no raw value
      "\t5\n"   // the number is the volume; no raw value follows
      "\n"
      "1.5 7\n"       // any blanks separate the two values
      "3\t4\tjunk\n"  // anything after the integer is ignored
      "  -2,5\t-7\n"
      "1e2\t5\n"
      "nan\t5\n"
      "inf\t5\n"
      "5\t99999999999\n"  // raw value beyond 32 bits
      "5\tx\n"
      "5.\t6\n"
      ".5\t+8\n"
      "0x10\t3\n";
  // Of the sixteen lines after the header only six give points: leading blanks, an exponent, a
  // trailing or leading decimal point and a plus sign are accepted, while text, nan, inf,
  // hexadecimal and a raw value wider than 32 bits skip the line.
  ExpectPoints(ParseTareFile(file), {{1.5f, 7}, {3.0f, 4}, {-2.5f, -7}, {100.0f, 5}, {5.0f, 6}, {0.5f, 8}});
}

TEST(TareFileLoad, LineEndsMayBeCrLfLfOrCr) {
  // A bare CR also ends a line, and the last line needs no line end.
  ExpectPoints(ParseTareFile("h\r1\t2\r3\t4"), {{1.0f, 2}, {3.0f, 4}});
  ExpectPoints(ParseTareFile("h\n1\t2\r\n3\t4\n"), {{1.0f, 2}, {3.0f, 4}});
}

TEST(TareFileLoad, FewerThanTwoLinesChangesNothingWhileJustJunkGivesAnEmptyTable) {
  struct Case {
    const char* name;
    std::string bytes;
    TTareFileResult result;
  };
  // A file needs a header and at least one more line to load; after that, lines giving no point
  // still leave a successful load with an empty table. A lone byte order mark counts as no lines.
  const Case cases[] = {
      {"empty", "", TareFileTooFewLines},
      {"BOM only", "\xFF\xFE", TareFileTooFewLines},
      {"header only", "Литры\tЗначение АЦП\r\n", TareFileTooFewLines},
      {"one data line, no header", "12.5\t100", TareFileTooFewLines},
      {"header and an empty line", "h\r\n\r\n", TareFileOk},
      {"header and junk", "h\r\njunk\r\n", TareFileOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTareFileLoad load = ParseTareFile(c.bytes);
    EXPECT_EQ(load.Result, c.result);
    EXPECT_TRUE(load.Points.empty());
  }
}

TEST(TareFileLoad, MoreThan100PointsIsRefused) {
  std::string file = "h\r\n";
  // Exactly 100 points is the most accepted.
  for (int i = 0; i < 100; ++i) file += std::to_string(i) + "\t" + std::to_string(i * 10) + "\r\n";
  const TTareFileLoad full = ParseTareFile(file);
  EXPECT_EQ(full.Result, TareFileOk);
  EXPECT_EQ(full.Points.size(), 100u);

  file += "junk\r\n";
  EXPECT_EQ(ParseTareFile(file).Points.size(), 100u);
  file += "100\t1000\r\n";
  // The 101st point rejects the whole file and returns no points at all, not the first hundred.
  const TTareFileLoad over = ParseTareFile(file);
  EXPECT_EQ(over.Result, TareFileTooManyPoints);
  EXPECT_TRUE(over.Points.empty());
}

TEST(TareFileLoad, BrokenUtf16StillLoadsTheWholeLines) {
  // An odd last byte and an unpaired surrogate must not stop the lines around them.
  std::string bytes = Utf16Le(u"h\r\n1\t2\r\n");
  // The bytes 00 D8 form the lone high surrogate 0xD800, substr(2) drops the second byte order
  // mark, and the trailing 0x35 is an odd byte with no partner.
  bytes += std::string("\x00\xD8", 2) + Utf16Le(u"\r\n3\t4\r\n").substr(2) + "\x35";
  ExpectPoints(ParseTareFile(bytes), {{1.0f, 2}, {3.0f, 4}});
}

TEST_F(TareFileOnDisk, SavedTableLoadsBackWithTheSamePoints) {
  const fs::path file = Folder / "Tare" / "PEMU-1234567(1)_05.03.19_14.07.31.txt";
  const std::vector<TTareFileRow> rows = {{"0", "12", ""}, {"12.5", "2000", ""}, {"0,29", "-4", ""}, {"40", "", ""}};
  ASSERT_EQ(SaveTareFile(file, BuildTareFile(rows)), TareFileOk);  // the missing "Tare" folder is created
  EXPECT_EQ(ReadWholeFile(file), BuildTareFile(rows));
  // The row with an empty cell is not saved, so it does not come back.
  ExpectPoints(LoadTareFile(file), {{0.0f, 12}, {12.5f, 2000}, {0.29f, -4}});
}

TEST_F(TareFileOnDisk, SaveReplacesAnExistingFileAndLeavesNoPartialFile) {
  const fs::path file = Folder / "table.txt";
  ASSERT_EQ(SaveTareFile(file, BuildTareFile({{"1", "1", ""}, {"2", "2", ""}})), TareFileOk);
  ASSERT_EQ(SaveTareFile(file, BuildTareFile({{"3", "3", ""}})), TareFileOk);
  ExpectPoints(LoadTareFile(file), {{3.0f, 3}});
  // A single folder entry means the save left no temporary file beside the table.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}

TEST_F(TareFileOnDisk, FailedSaveReportsAnErrorAndLeavesNoFile) {
  // A folder where the file should go cannot be replaced by a file.
  const fs::path occupied = Folder / "occupied.txt";
  // A non-empty directory at the target path makes the save fail, and the check below shows it is
  // left intact.
  fs::create_directories(occupied / "inner");
  EXPECT_EQ(SaveTareFile(occupied, BuildTareFile({{"1", "1", ""}})), TareFileWriteError);
  EXPECT_TRUE(fs::is_directory(occupied / "inner"));

  // The folder cannot be created under a regular file.
  const fs::path blocker = Folder / "blocker";
  std::ofstream(blocker) << "x";
  EXPECT_EQ(SaveTareFile(blocker / "table.txt", BuildTareFile({{"1", "1", ""}})), TareFileWriteError);

  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(Folder)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  // Only the two entries the test made remain, so neither failed save left a file.
  EXPECT_EQ(left, (std::vector<fs::path>{"blocker", "occupied.txt"}));
}

#ifndef _WIN32
TEST_F(TareFileOnDisk, SaveFailingMidwayLeavesTheOldTable) {
  const fs::path file = Folder / "table.txt";
  std::ofstream(file, std::ios::binary) << "old table";
  {
    // While disk exists the 64 KiB save fails partway; the block ends before the old table is read
    // back, which must still hold its earlier bytes.
    const TFileSizeLimit disk(4096);
    EXPECT_EQ(SaveTareFile(file, std::string(64 * 1024, 'x')), TareFileWriteError);
  }
  EXPECT_EQ(ReadWholeFile(file), "old table");
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}
#endif

TEST_F(TareFileOnDisk, UnreadablePathsReportAReadError) {
  // A missing file and a path naming a folder both report a read error.
  EXPECT_EQ(LoadTareFile(Folder / "missing.txt").Result, TareFileReadError);
  EXPECT_EQ(LoadTareFile(Folder).Result, TareFileReadError);
}

TEST(TareFileName, NameCarriesSerialAddressAndLocalTime) {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from zero, so these fields give 05.03.19 for the date
  // part.
  when.tm_year = 2019 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 31;
  EXPECT_EQ(BuildTareFileName("1234567", "1", when), "PEMU-1234567(1)_05.03.19_14.07.31.txt");
  when.tm_year = 2000 - 1900;
  EXPECT_EQ(BuildTareFileName("7", "254", when), "PEMU-7(254)_05.03.00_14.07.31.txt");

  // Placeholder texts and anything that could leave the tare folder give no name.
  const std::pair<const char*, const char*> refused[] = {
      {"--------", "1"},   {"", "1"},      {"1234567", ""},   {"..", "1"},
      {"1234567", "../x"}, {"12/34", "1"}, {"1234567", "1 "}, {"12\\34", "1"},
  };
  // The placeholder serial, empty parts, a parent-folder reference, either slash and a trailing
  // blank each give no name.
  for (const auto& [serial, address] : refused)
    EXPECT_FALSE(BuildTareFileName(serial, address, when).has_value()) << serial << " / " << address;
}

// The program's locale must not change how files are read or numbers are shown.
class CommaDecimalLocale : public ::testing::Test {
 protected:
  struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  void SetUp() override {
    // The locale built from classic plus the facet owns the facet through its reference count; the
    // previous global is kept for TearDown.
    PreviousCpp = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // The name is copied at once because a later setlocale call may overwrite the returned string;
    // with no name, "C" is restored.
    if (const char* current = std::setlocale(LC_ALL, nullptr)) PreviousC = current;
  }
  void TearDown() override {
    std::locale::global(PreviousCpp);
    std::setlocale(LC_ALL, PreviousC.c_str());
  }
  // True when a C locale with a comma decimal separator is installed and now set.
  static bool SetCommaCLocale() {
    // A name is kept only if it installs and really uses a comma.
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "Russian"}) {
      if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') return true;
    }
    return false;
  }
  void ExpectLocaleFree() {
    ExpectPoints(ParseTareFile("h\r\n12.5\t100\r\n0,29\t7\r\n"), {{12.5f, 100}, {0.29f, 7}});
    EXPECT_EQ(FormatTareVolume(12.5f), "12.5");
    float litres = 0;
    ASSERT_TRUE(ParseTareVolumeText("0,29", ',', litres));
    // The expected 28, not 29, is what TareVolumeToWire returns for the single-precision value
    // nearest 0.29, which lies slightly below it.
    EXPECT_EQ(TareVolumeToWire(litres), 28);
    // With a comma given as separator, a point is not accepted.
    EXPECT_FALSE(ParseTareVolumeText("0.29", ',', litres));
  }

  std::locale PreviousCpp;
  std::string PreviousC = "C";
};

TEST_F(CommaDecimalLocale, CppGlobalLocaleDoesNotMatter) { ExpectLocaleFree(); }

TEST_F(CommaDecimalLocale, CLocaleDoesNotMatter) {
  if (!SetCommaCLocale()) GTEST_SKIP() << "no comma-decimal C locale installed";
  ExpectLocaleFree();
}

}  // namespace
