/*
 * Checks the tare codec piece by piece. It covers request data for reading the count and points,
 * parsing of count, points and write replies, and the table's size rules. It also covers splitting
 * a table into write batches per link kind, converting volumes between typed text, litres and the
 * wire's hundredths, and the row-by-row check that turns grid texts into a table. Replies are
 * built by hand as a status byte followed by little-endian 32-bit fields, so each case controls
 * every byte.
 */
#include "TareCodec.h"

#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian: 0x01020304 goes out as 04 03 02 01.
void AppendU32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// StatusDone, then 8 bytes per point: the volume and the raw value as 4 bytes each.
Bytes PointsReply(const std::vector<std::pair<std::uint32_t, std::int32_t>>& points) {
  Bytes reply = {StatusDone};
  for (const auto& [volume, raw] : points) {
    AppendU32(reply, volume);
    AppendU32(reply, static_cast<std::uint32_t>(raw));
  }
  return reply;
}

// Point i holds volume i × 1000 + 50 and raw −i − 1, so point 2 is 2050 and −3; the negative raw
// values exercise the signed encoding.
TTareTable TableOf(std::size_t count) {
  TTareTable table(count);
  for (std::size_t i = 0; i < count; ++i)
    table.SetPoint(i, static_cast<std::int32_t>(i * 1000 + 50), -static_cast<std::int32_t>(i) - 1);
  return table;
}

TEST(TareRequests, CountAndPointsRequestData) {
  EXPECT_EQ(BuildReadTareCountRequest(), Bytes{0});
  // A points request is byte 1 followed by the 0-based start index, little-endian.
  EXPECT_EQ(BuildReadTarePointsRequest(0), (Bytes{1, 0, 0, 0, 0}));
  EXPECT_EQ(BuildReadTarePointsRequest(30), (Bytes{1, 30, 0, 0, 0}));
  EXPECT_EQ(BuildReadTarePointsRequest(0x01020304), (Bytes{1, 4, 3, 2, 1}));
}

TEST(TareReplies, CountReplyTakesBytes2To5AndChecksStatusAndLength) {
  struct Case {
    const char* name;
    Bytes reply;
    TTareReplyResult result;
    std::uint32_t count;
  };
  // Byte 0 is the status, byte 1 is skipped and bytes 2 to 5 hold the count. The failing cases
  // must leave the caller's 777 in place.
  const Case cases[] = {
      {"35 points, byte 1 ignored", {0x80, 0xAA, 35, 0, 0, 0}, TareReplyOk, 35},
      {"little-endian count", {0x80, 0, 0x04, 0x03, 0x02, 0x01}, TareReplyOk, 0x01020304},
      {"extra bytes ignored", {0x80, 0, 2, 0, 0, 0, 9, 9}, TareReplyOk, 2},
      {"rejected", {0x81, 0, 35, 0, 0, 0}, TareReplyRejected, 777},
      {"status only", {0x80}, TareReplyShort, 777},
      {"count cut short", {0x80, 0, 35, 0, 0}, TareReplyShort, 777},
      {"empty", {}, TareReplyShort, 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t count = 777;
    EXPECT_EQ(ParseReadTareCountReply(c.reply.data(), c.reply.size(), count), c.result);
    EXPECT_EQ(count, c.count);
  }
}

TEST(TareReplies, CountOutside2To100MeansNoTable) {
  // Only counts from 2 to 100 inclusive make a table; 0, 1, 101 and the all-ones value do not.
  const std::pair<std::uint32_t, bool> cases[] = {{0, false},  {1, false},   {2, true},          {35, true},
                                                  {100, true}, {101, false}, {0xFFFFFFFF, false}};
  for (const auto& [count, usable] : cases) EXPECT_EQ(TareCountIsUsable(count), usable) << count;
}

TEST(TareReplies, PointsReplyCarriesWholePointsOnly) {
  // Two whole points plus 7 stray bytes, fewer than a point's 8, which the parse drops.
  Bytes twoAndAHalf = PointsReply({{1250, 100}, {0xFFFFFF9C, -7}});
  twoAndAHalf.insert(twoAndAHalf.end(), {1, 2, 3, 4, 5, 6, 7});
  std::vector<TTarePoint> points;
  ASSERT_EQ(ParseReadTarePointsReply(twoAndAHalf.data(), twoAndAHalf.size(), points), TareReplyOk);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].VolumeHundredths, 1250u);
  EXPECT_EQ(points[0].Raw, 100);
  // The read takes volumes as unsigned, raw values as signed.
  EXPECT_EQ(points[1].VolumeHundredths, 0xFFFFFF9Cu);
  EXPECT_EQ(points[1].Raw, -7);
}

TEST(TareReplies, PointsReplyErrorsLeaveThePointsAlone) {
  struct Case {
    const char* name;
    Bytes reply;
    TTareReplyResult result;
  };
  // Each failure leaves the preset single point untouched. A status followed by less than one
  // whole point is NoPoints, not an empty success.
  const Case cases[] = {
      // A sensor that answers with the status alone would otherwise keep the read asking for the same index.
      {"status only", {0x80}, TareReplyNoPoints},
      {"less than one point", {0x80, 1, 2, 3, 4, 5, 6, 7}, TareReplyNoPoints},
      {"rejected", {0x05, 1, 2, 3, 4, 5, 6, 7, 8}, TareReplyRejected},
      {"empty", {}, TareReplyShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TTarePoint> points = {{5, 6}};
    EXPECT_EQ(ParseReadTarePointsReply(c.reply.data(), c.reply.size(), points), c.result);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].VolumeHundredths, 5u);
  }
}

TEST(TareTable, CountOutside1To100GivesAnInvalidEmptyTable) {
  // Sizes 0 and 101 give an invalid table with no points. The full table accepts index 99 and
  // refuses index 100.
  for (const std::size_t count : {0u, 101u}) {
    const TTareTable table(count);
    EXPECT_FALSE(table.IsValid()) << count;
    EXPECT_EQ(table.Count(), 0u) << count;
  }
  TTareTable table(MaxTarePoints);
  EXPECT_TRUE(table.IsValid());
  EXPECT_TRUE(table.SetPoint(99, 1, 2));
  EXPECT_FALSE(table.SetPoint(100, 1, 2));
  EXPECT_EQ(table.VolumeHundredths(99), 1);
  EXPECT_EQ(table.Raw(99), 2);
}

TEST(TareBatches, PointsGoOutInBatchesOf30OnSerialAnd6OnBle) {
  struct Case {
    const char* name;
    std::size_t points;
    int linkKind;
    std::vector<std::size_t> batchPoints;
  };
  const Case cases[] = {
      {"35 on serial", 35, LinkSerial, {30, 5}},
      {"35 on BLE", 35, LinkBle, {6, 6, 6, 6, 6, 5}},
      {"exactly one serial batch", 30, LinkSerial, {30}},
      {"exactly one BLE batch", 6, LinkBle, {6}},
      {"one point", 1, LinkSerial, {1}},
      {"full table on serial", 100, LinkSerial, {30, 30, 30, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TTareBatch> batches = BuildWriteTareBatches(TableOf(c.points), c.linkKind);
    std::vector<std::size_t> counts;
    Bytes all;
    for (const TTareBatch& batch : batches) {
      counts.push_back(batch.PointCount);
      // Each batch's data is exactly its points' records, with nothing extra.
      EXPECT_EQ(batch.Data.size(), batch.PointCount * TareWriteRecordBytes);
      all.insert(all.end(), batch.Data.begin(), batch.Data.end());
    }
    EXPECT_EQ(counts, c.batchPoints);
    // Every point once, in table order, with its 0-based index in front.
    ASSERT_EQ(all.size(), c.points * TareWriteRecordBytes);
    // Each 9-byte record is the 0-based table index followed by the volume and the raw value as 4
    // little-endian bytes each. Indexes run on across batches, so the first record of the second
    // serial batch carries 30.
    for (std::size_t i = 0; i < c.points; ++i) {
      Bytes expected = {static_cast<std::uint8_t>(i)};
      AppendU32(expected, static_cast<std::uint32_t>(i * 1000 + 50));
      AppendU32(expected, static_cast<std::uint32_t>(-static_cast<std::int32_t>(i) - 1));
      EXPECT_EQ(Bytes(all.begin() + static_cast<long>(i * 9), all.begin() + static_cast<long>(i * 9 + 9)), expected)
          << "point " << i;
    }
  }
}

TEST(TareBatches, InvalidTableGivesNoBatch) {
  // Neither an empty nor an oversized table yields anything to send.
  EXPECT_TRUE(BuildWriteTareBatches(TTareTable(0), LinkSerial).empty());
  EXPECT_TRUE(BuildWriteTareBatches(TTareTable(101), LinkBle).empty());
}

TEST(TareReplies, WriteReplyMustConfirmTheBatchCount) {
  struct Case {
    const char* name;
    Bytes reply;
    std::size_t batchPoints;
    TTareReplyResult result;
  };
  const Case cases[] = {
      {"30 of 30", {0x80, 30, 0, 0, 0}, 30, TareReplyOk},
      {"5 of 5, extra bytes", {0x80, 5, 0, 0, 0, 0xEE}, 5, TareReplyOk},
      {"29 of 30", {0x80, 29, 0, 0, 0}, 30, TareReplyCountMismatch},
      {"high byte set", {0x80, 30, 0, 0, 1}, 30, TareReplyCountMismatch},
      {"rejected", {0x00, 30, 0, 0, 0}, 30, TareReplyRejected},
      {"status only", {0x80}, 30, TareReplyShort},
      {"count cut short", {0x80, 30, 0, 0}, 30, TareReplyShort},
      {"empty", {}, 30, TareReplyShort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseWriteTareReply(c.reply.data(), c.reply.size(), c.batchPoints), c.result);
  }
}

TEST(TareVolume, TypedVolumeIsTruncatedTowardZeroInHundredths) {
  struct Case {
    const char* text;
    std::int32_t hundredths;
  };
  const Case cases[] = {
      {"0,29", 28},  // single 0.2899999 times 100, truncated
      {"12,5", 1250}, {"40", 4000},  {"0,999", 99}, {"-0,295", -29}, {"-12,5", -1250},         {"-0,001", 0},
      {"1e2", 10000}, {"+3,5", 350}, {",5", 50},    {"7,", 700},     {"21474836", 2147483600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float litres = 0;
    ASSERT_TRUE(ParseTareVolumeText(c.text, ',', litres));
    const std::optional<std::int32_t> hundredths = TareVolumeToWire(litres);
    ASSERT_TRUE(hundredths.has_value());
    EXPECT_EQ(*hundredths, c.hundredths);
  }
}

TEST(TareVolume, VolumeBeyondThe32BitRangeIsRefused) {
  // 3e7 litres is 3e9 hundredths, past the signed 32-bit maximum of 2147483647; infinity and NaN
  // are refused as well.
  EXPECT_FALSE(TareVolumeToWire(3e7f).has_value());
  EXPECT_FALSE(TareVolumeToWire(-3e7f).has_value());
  EXPECT_FALSE(TareVolumeToWire(std::numeric_limits<float>::infinity()).has_value());
  EXPECT_FALSE(TareVolumeToWire(std::numeric_limits<float>::quiet_NaN()).has_value());
}

TEST(TareVolume, ReadVolumeIsHundredthsOver100ShownWith7Digits) {
  struct Case {
    std::uint32_t hundredths;
    const char* shown;
  };
  const Case cases[] = {
      {1250, "12.5"},
      {4000, "40"},
      {29, "0.29"},
      {0, "0"},
      {1000000, "10000"},
      {123456789, "1234568"},
      {0xFFFFFFFF, "4.294967e+07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hundredths);
    EXPECT_EQ(FormatTareVolume(TareVolumeFromWire(c.hundredths)), c.shown);
  }
  // The optional separator replaces the decimal point in the output.
  EXPECT_EQ(FormatTareVolume(12.5f, ','), "12,5");
  EXPECT_EQ(FormatTareVolume(-3.25f), "-3.25");
}

TEST(TareVolume, CellTextsParseOnlyAsWholeNumbers) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    float litres;
  };
  const Case cases[] = {
      {"12,5", ',', true, 12.5f},  {" 7 ", ',', true, 7.0f}, {"12.5", '.', true, 12.5f}, {"-,5", ',', true, -0.5f},
      {"1,5e1", ',', true, 15.0f}, {"12.5", ',', false, 0},  {"", ',', false, 0},        {",", ',', false, 0},
      {"1,2,3", ',', false, 0},    {"abc", ',', false, 0},   {"1e", ',', false, 0},      {"12,5x", ',', false, 0},
      {"nan", ',', false, 0},      {"inf", ',', false, 0},   {"1e40", ',', false, 0},    {"- 5", ',', false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float litres = 0;
    EXPECT_EQ(ParseTareVolumeText(c.text, c.separator, litres), c.ok);
    EXPECT_EQ(litres, c.litres);
  }
}

TEST(TareVolume, RawTextsParseAsSigned32BitIntegers) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t raw;
  };
  const Case cases[] = {
      {"100", true, 100},
      {"-5", true, -5},
      {"+7", true, 7},
      {" 12 ", true, 12},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"2147483648", false, 0},
      {"12a", false, 0},
      {"+-5", false, 0},
      {"", false, 0},
      {"1,5", false, 0},
      {"-", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t raw = 0;
    EXPECT_EQ(ParseTareRawText(c.text, raw), c.ok);
    EXPECT_EQ(raw, c.raw);
  }
}

TEST(TareWriteCheck, GoodRowsBecomeATableInGridOrder) {
  // Rows keep grid order, and 0,29 becomes 28 hundredths through the same truncation.
  const TTareCheck check = BuildTareTable({{"0", "10"}, {"0,29", "20"}, {"12,5", "-30"}}, ',');
  ASSERT_EQ(check.Result, TareCheckOk);
  ASSERT_TRUE(check.Table);
  ASSERT_EQ(check.Table->Count(), 3u);
  EXPECT_EQ(check.Table->VolumeHundredths(1), 28);
  EXPECT_EQ(check.Table->VolumeHundredths(2), 1250);
  EXPECT_EQ(check.Table->Raw(2), -30);
}

TEST(TareWriteCheck, FirstBadRowTopDownIsReported) {
  struct Case {
    const char* name;
    std::vector<TTareCells> rows;
    TTareCheckResult result;
    std::size_t row;
  };
  // Rows are numbered from 1 and checked top-down, volume before raw within a row, so a bad raw in
  // row 1 wins over a bad volume in row 2. Count errors report row 0, and no failing case yields a
  // table.
  const Case cases[] = {
      {"volume with a point while the separator is a comma", {{"1", "1"}, {"2.5", "2"}}, TareCheckBadVolume, 2},
      {"raw not an integer", {{"1", "1"}, {"2", "2"}, {"3", "3,5"}}, TareCheckBadRaw, 3},
      {"raw of row 1 before volume of row 2", {{"1", "x"}, {"y", "2"}}, TareCheckBadRaw, 1},
      {"empty cells of the fresh grid", {{"", ""}}, TareCheckBadVolume, 1},
      {"volume too large for the wire", {{"1", "1"}, {"30000000", "2"}}, TareCheckBadVolume, 2},
      {"no rows", {}, TareCheckBadCount, 0},
      {"101 rows", std::vector<TTareCells>(101, {"1", "1"}), TareCheckBadCount, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTareCheck check = BuildTareTable(c.rows, ',');
    EXPECT_EQ(check.Result, c.result);
    EXPECT_EQ(check.Row, c.row);
    EXPECT_FALSE(check.Table);
  }
}

}  // namespace
