/*
 * Tests the parameter decoder. A reply is a run of records, each an id byte followed by a value
 * whose width ParamRecordLength gives, and DecodeParams stores each value into paramDUT and sets
 * its presence bit. The cases cover the length table and value widths and signs, text fields, and
 * range checks that drop a bad value yet keep decoding. They also cover stopping at ids with no
 * length, truncated last records, and how presence and values accumulate across calls. Decode
 * copies each reply into an exact-size heap block, so an over-read shows under a sanitizer.
 */
#include "paramDUT.h"

#include "ParamBits.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes from a heap block of exactly the reply's size, so a read past the end shows under a sanitizer.
void Decode(const Bytes& reply, paramDUT& params, TLevelPoints* points = nullptr) {
  auto block = std::make_unique<std::uint8_t[]>(reply.size());
  std::copy(reply.begin(), reply.end(), block.get());
  // Every reply here is expected to return true, including those that stop early or are cut short.
  EXPECT_TRUE(DecodeParams(block.get(), reply.size(), params, points));
}

TEST(ParamRecordLength, MatchesTheProtocolTable) {
  // Lengths include the id byte: 2 means one value byte, 5 a 32-bit value, 17 the 16-byte firmware
  // text. Length 0 marks ids at which decoding stops.
  const std::vector<std::pair<std::size_t, std::vector<unsigned>>> groups = {
      {2, {0, 1, 7, 14, 23, 24, 26, 34, 35, 48}},
      {3, {5, 9, 16, 17, 30, 31, 32, 39, 40}},
      {5, {2, 3, 4, 8, 10, 12, 13, 20, 21, 22, 29, 37, 38, 41, 42, 43, 45, 46, 47}},
      {7, {15, 25}},
      {8, {44}},
      {9, {18}},
      {17, {11}},
      {34, {36}},
      {0, {6, 19, 27, 28, 33}},
  };
  // seen makes the test fail if any id below ParamIdCount is left out of the groups.
  std::vector<bool> seen(ParamIdCount, false);
  for (const auto& [length, ids] : groups) {
    for (unsigned id : ids) {
      EXPECT_EQ(ParamRecordLength(static_cast<std::uint8_t>(id)), length) << "id " << id;
      seen[id] = true;
    }
  }
  for (unsigned id = 0; id < ParamIdCount; ++id) EXPECT_TRUE(seen[id]) << "id " << id << " missing from the groups";
  // Every id from ParamIdCount to 255 also has length 0.
  for (unsigned id = ParamIdCount; id < 256; ++id) EXPECT_EQ(ParamRecordLength(static_cast<std::uint8_t>(id)), 0u);
}

TEST(ParamBit, HighIdsUseTheHighHalf) {
  // The shift is done in 64 bits, so id 32 lands on bit 32 instead of wrapping to bit 0.
  EXPECT_EQ(ParamBit(0), 0x1ull);
  EXPECT_EQ(ParamBit(31), 0x80000000ull);
  EXPECT_EQ(ParamBit(32), 0x100000000ull);
  EXPECT_EQ(ParamBit(48), 0x1000000000000ull);
}

// A case holds the reply bytes, the exact presence mask expected after decoding, and checks on the
// decoded fields.
struct DecodeCase {
  const char* name;
  Bytes reply;
  std::uint64_t present;
  std::function<void(const paramDUT&)> check;
};

TEST(DecodeParams, DecodesEachValueInItsWidth) {
  const std::vector<DecodeCase> cases = {
      {"status and negative temperature",
       {0x0D, 0x01, 0x00, 0x00, 0x00, 0x07, 0xE8},
       Bits({13, 7}),
       [](const paramDUT& p) {
         EXPECT_EQ(p.Status, 1u);
         // Status 1 sets BootMode here, while the status word 0x37840006 in a later case clears
         // it.
         EXPECT_TRUE(p.BootMode);
         // Temperature is a signed byte, so 0xE8 reads as -24.
         EXPECT_EQ(p.Temperature, -24);
       }},
      {"stops at id 6, the record behind it ignored",
       {0x00, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x01},
       Bits({0}),
       [](const paramDUT& p) {
         // Id 6 has no length, so decoding stops there and the id 14 record behind it is never
         // read.
         EXPECT_EQ(p.Address, 5);
         EXPECT_EQ(p.AverageType, 0);
       }},
      {"automatic output packs mode and interval",
       {0x29, 0x1E, 0x00, 0x00, 0x02},
       Bits({41}),
       [](const paramDUT& p) {
         // Of the four value bytes 1E 00 00 02, the first gives the interval 30 and the last gives
         // the mode 2.
         EXPECT_EQ(p.AutoIssueMode, 2);
         EXPECT_EQ(p.AutoIssueInterval, 30u);
       }},
      {"status word without boot bit clears BootMode",
       {0x0D, 0x06, 0x00, 0x84, 0x37},
       Bits({13}),
       [](const paramDUT& p) {
         // The bytes 06 00 84 37 read little-endian give 0x37840006.
         EXPECT_EQ(p.Status, 0x37840006u);
         EXPECT_FALSE(p.BootMode);
       }},
      {"32-bit values little-endian",
       {0x02, 0x00, 0xC2, 0x01, 0x00, 0x08, 0x78, 0x56, 0x34, 0x12, 0x0A, 0x01, 0x02, 0x03, 0x04,
        0x0C, 0x87, 0xD6, 0x12, 0x00, 0x15, 0x01, 0x05, 0x00, 0x00, 0x16, 0xFF, 0xFF, 0xFF, 0xFF,
        0x1D, 0x10, 0x00, 0x00, 0x00, 0x26, 0x20, 0x00, 0x00, 0x00, 0x2A, 0x11, 0x00, 0x00, 0x00,
        0x2B, 0x22, 0x00, 0x00, 0x00, 0x2D, 0x33, 0x00, 0x00, 0x00, 0x14, 0xEF, 0xBE, 0xAD, 0xDE},
       Bits({2, 8, 10, 12, 21, 22, 29, 38, 42, 43, 45, 20}),
       [](const paramDUT& p) {
         // 00 C2 01 00 read little-endian is 0x1C200, which is 115200.
         EXPECT_EQ(p.BaudRate, 115200u);
         EXPECT_EQ(p.PrimaryData, 0x12345678u);
         EXPECT_EQ(p.HardwareType, 0x04030201u);
         // 87 D6 12 00 gives 0x12D687, which is 1234567.
         EXPECT_EQ(p.SerialNumber, 1234567u);
         EXPECT_EQ(p.Capabilities, 0x501u);
         // All-ones stays unsigned, not -1.
         EXPECT_EQ(p.LevelRaw, 0xFFFFFFFFu);
         EXPECT_EQ(p.PulseCount, 16u);
         EXPECT_EQ(p.FlowValue, 32u);
         EXPECT_EQ(p.DryTank, 0x11u);
         EXPECT_EQ(p.WetTank, 0x22u);
         EXPECT_EQ(p.DryWetValue, 0x33u);
         // Id 20 comes last in the reply, so record order has no effect on which fields are
         // filled.
         EXPECT_EQ(p.Param20, 0xDEADBEEFu);
       }},
      {"16-bit and signed values",
       {0x09, 0xFF, 0x0F, 0x20, 0x34, 0x12, 0x1E, 0xFB, 0xFF, 0x1F, 0x07, 0x00, 0x19, 0xFF, 0xFF, 0x00,
        0x80, 0xFF, 0x7F, 0x0F, 0x01, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0x2E, 0xFF, 0x03, 0x00, 0x00},
       Bits({9, 32, 30, 31, 25, 15, 46}),
       [](const paramDUT& p) {
         // Id 9 holds two value bytes, so FF 0F gives 4095.
         EXPECT_EQ(p.Level, 4095);
         EXPECT_EQ(p.OutputValue, 0x1234);
         // FB FF is read as a signed 16-bit value, giving -5.
         EXPECT_EQ(p.Roll, -5);
         EXPECT_EQ(p.Pitch, 7);
         // Id 25 carries three signed 16-bit values: FF FF, 00 80 and FF 7F give -1, -32768 and
         // 32767.
         EXPECT_EQ(p.InclValues, (std::array<std::int16_t, 3>{-1, -32768, 32767}));
         // Id 15 carries three unsigned 16-bit values, so FF FF stays 65535.
         EXPECT_EQ(p.Param15, (std::array<std::uint16_t, 3>{1, 2, 0xFFFF}));
         // Id 46 packs two 16-bit values into its four bytes: FF 03 gives 1023, then 00 00 gives
         // 0.
         EXPECT_EQ(p.LevelFull, 1023);
         EXPECT_EQ(p.LevelEmpty, 0);
       }},
      {"byte values",
       {0x17, 0x01, 0x18, 0x01, 0x1A, 0x02, 0x22, 0x03, 0x01, 0x01, 0x23, 0x01},
       Bits({23, 24, 26, 34, 1, 35}),
       [](const paramDUT& p) {
         EXPECT_EQ(p.Bluetooth, 1);
         EXPECT_EQ(p.ThermoComp, 1);
         EXPECT_EQ(p.OutputFormat, 2);
         EXPECT_EQ(p.FreqMode, 3);
         // The 01 01 after FreqMode's byte is a separate record: id 1 (Protocol) with value 1.
         EXPECT_EQ(p.Protocol, 1);
         EXPECT_EQ(p.OutputRange, 1);
       }},
      {"taring state: points in byte 1, pump in byte 2",
       {0x25, 0xAA, 0x0C, 0x01, 0xBB},
       Bits({37}),
       [](const paramDUT& p) {
         // The 0xAA and 0xBB on either side of the points and pump bytes are ignored.
         EXPECT_EQ(p.AutoTarePoints, 12);
         EXPECT_TRUE(p.PumpOn);
       }},
      {"pump runs only on exactly 1",
       {0x25, 0x00, 0x03, 0x02, 0x00},
       Bits({37}),
       [](const paramDUT& p) {
         EXPECT_EQ(p.AutoTarePoints, 3);
         // PumpOn needs the byte to be exactly 1, so a value of 2 leaves it false.
         EXPECT_FALSE(p.PumpOn);
       }},
      {"monitor link flags",
       {0x30, 0x02},
       Bits({48}),
       [](const paramDUT& p) {
         EXPECT_FALSE(p.PinEnabled);
         EXPECT_TRUE(p.OldFormat);
       }},
      {"monitor link flags, other bits ignored",
       {0x30, 0xFD},
       Bits({48}),
       [](const paramDUT& p) {
         // 0xFD is the bitwise complement of 0x02, and flipping every bit flips both flags.
         EXPECT_TRUE(p.PinEnabled);
         EXPECT_FALSE(p.OldFormat);
       }},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    paramDUT params;
    Decode(c.reply, params);
    // Present must match exactly the ids decoded, with no extra bits.
    EXPECT_EQ(params.Present, c.present);
    c.check(params);
  }
}

TEST(DecodeParams, AutoTareSettingsBlockKeptWhole) {
  Bytes reply = {36};
  // The block's bytes are numbered 1 to AutoTareSettingsBytes, so front and back show that none
  // were dropped or shifted.
  for (std::uint8_t i = 0; i < AutoTareSettingsBytes; ++i) reply.push_back(static_cast<std::uint8_t>(i + 1));
  reply.insert(reply.end(), {0x00, 0x07});  // a record behind the block is still found
  paramDUT params;
  Decode(reply, params);
  EXPECT_EQ(params.Present, Bits({36, 0}));
  EXPECT_EQ(params.AutoTareSettings.front(), 1);
  EXPECT_EQ(params.AutoTareSettings.back(), 33);
  EXPECT_EQ(params.Address, 7);
}

TEST(DecodeParams, TextsStopAtZeroAndConvertFromCp1251) {
  struct TextCase {
    const char* name;
    Bytes reply;
    std::function<std::string(const paramDUT&)> field;
    std::string expected;
  };
  // Pads the text with zeros to the field width and puts the id byte in front.
  auto padded = [](std::uint8_t id, Bytes text, std::size_t width) {
    text.resize(width, 0x00);
    text.insert(text.begin(), id);
    return text;
  };
  // A text ends at its first zero byte or at the end of its field. The firmware text (16 bytes),
  // password (8), identifier (7) and PIN (4) each have a case that fills the whole field with no
  // terminator.
  const std::vector<TextCase> cases = {
      {"firmware text", padded(11, {'P', 'E', 'M', 'U', '-', '1', '.', '5', '5'}, 16),
       [](const paramDUT& p) { return p.FirmwareText; }, "PEMU-1.55"},
      {"firmware text filling the field",
       Bytes{11, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'},
       [](const paramDUT& p) { return p.FirmwareText; }, "0123456789ABCDEF"},
      {"bytes after the terminator ignored", Bytes{11, 'P', 0, 'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       [](const paramDUT& p) { return p.FirmwareText; }, "P"},
      {"Cyrillic firmware text", padded(11, {0xCF, 0xC5, 0xCC, 0xD3}, 16),
       [](const paramDUT& p) { return p.FirmwareText; }, "ПЕМУ"},
      {"password of 8 characters", Bytes{18, 'r', 'u', 'd', 'o', 'b', 'e', 'x', 'a'},
       [](const paramDUT& p) { return p.Password; }, "rudobexa"},
      {"Bluetooth identifier", padded(44, {'B', 'T', '1'}, 7), [](const paramDUT& p) { return p.BtIdent; }, "BT1"},
      {"Bluetooth identifier of 7 characters", Bytes{44, 'A', 'B', 'C', 'D', 'E', 'F', 'G'},
       [](const paramDUT& p) { return p.BtIdent; }, "ABCDEFG"},
      {"PIN", Bytes{47, '1', 'a', 'Z', '9'}, [](const paramDUT& p) { return p.Pin; }, "1aZ9"},
      {"empty PIN", Bytes{47, 0, '1', '2', '3'}, [](const paramDUT& p) { return p.Pin; }, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    paramDUT params;
    Decode(c.reply, params);
    EXPECT_EQ(c.field(params), c.expected);
    // Only the text field's own presence bit is set.
    EXPECT_EQ(params.Present, ParamBit(c.reply[0]));
  }
}

// Every ranged parameter: values inside the range are taken, values outside leave the field and its bit alone.
TEST(DecodeParams, RangeChecksDropOutOfRangeValues) {
  struct RangedParam {
    std::uint8_t id;
    std::uint32_t low;
    std::uint32_t high;
    std::uint32_t (*get)(const paramDUT&);
  };
  const RangedParam ranged[] = {
      {1, 0, 1, [](const paramDUT& p) -> std::uint32_t { return p.Protocol; }},
      {2, 1, 115200, [](const paramDUT& p) -> std::uint32_t { return p.BaudRate; }},
      {5, 1, 199, [](const paramDUT& p) -> std::uint32_t { return p.AverageTime; }},
      {14, 0, 1, [](const paramDUT& p) -> std::uint32_t { return p.AverageType; }},
      {16, 100, 3000, [](const paramDUT& p) -> std::uint32_t { return p.FreqFull; }},
      {17, 100, 3000, [](const paramDUT& p) -> std::uint32_t { return p.FreqEmpty; }},
      {35, 0, 1, [](const paramDUT& p) -> std::uint32_t { return p.OutputRange; }},
      {39, 0, 10000, [](const paramDUT& p) -> std::uint32_t { return p.AnalogFull; }},
      {40, 0, 10000, [](const paramDUT& p) -> std::uint32_t { return p.AnalogEmpty; }},
  };
  // Writes the value little-endian into the id's full record length, so a 2-byte field keeps only
  // the value's low two bytes.
  auto record = [](std::uint8_t id, std::uint32_t value) {
    Bytes bytes = {id};
    for (std::size_t i = 1; i < ParamRecordLength(id); ++i)
      bytes.push_back(static_cast<std::uint8_t>(value >> (8 * (i - 1))));
    return bytes;
  };
  for (const RangedParam& r : ranged) {
    const std::size_t width = ParamRecordLength(r.id) - 1;
    // For a 2-byte field widthMax is 0xFFFF. The 4-byte case is written out because shifting 1u by
    // 32 is undefined.
    const std::uint32_t widthMax = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    std::vector<std::pair<std::uint32_t, bool>> values = {
        {r.low, true}, {r.high, true}, {widthMax, r.high == widthMax}};
    if (r.low > 0) values.push_back({r.low - 1, false});
    if (r.high < widthMax) values.push_back({r.high + 1, false});
    // For the baud rate, 0 and 230400 are rejected and 9600 is taken.
    if (r.id == 2) values.insert(values.end(), {{0, false}, {230400, false}, {9600, true}});

    for (const auto& [value, accepted] : values) {
      SCOPED_TRACE("id " + std::to_string(r.id) + " value " + std::to_string(value));
      paramDUT params;
      // Picks a value just above the range's midpoint, so it differs from low: 1..199 gives 1 + 99
      // + 1 = 101, and 0..1 gives 1.
      const std::uint32_t previous = r.low + (r.high - r.low) / 2 + (r.high > r.low ? 1 : 0);
      Decode(record(r.id, previous), params);
      ASSERT_EQ(r.get(params), previous);
      // Clearing Present first makes Has report only what the second decode did.
      params.Present = 0;
      Decode(record(r.id, value), params);
      EXPECT_EQ(params.Has(r.id), accepted);
      // A rejected value leaves the earlier value in place.
      EXPECT_EQ(r.get(params), accepted ? value : previous);
    }
  }
}

TEST(DecodeParams, OutOfRangeRecordDoesNotStopDecoding) {
  paramDUT params;
  // 00 84 03 00 is 0x38400, which is 230400 and above the 115200 limit. The record's full length
  // is still skipped, so the address record after it decodes.
  Decode({0x02, 0x00, 0x84, 0x03, 0x00, 0x00, 0x09}, params);  // 230400, then address 9
  EXPECT_EQ(params.Present, Bits({0}));
  // BaudRate was never set before, so it stays at its initial 0.
  EXPECT_EQ(params.BaudRate, 0u);
  EXPECT_EQ(params.Address, 9);
}

TEST(DecodeParams, StopsAtEveryIdOutsideTheTable) {
  for (unsigned stopId : {6u, 19u, 27u, 28u, 33u, 49u, 100u, 255u}) {
    SCOPED_TRACE("id " + std::to_string(stopId));
    paramDUT params;
    // Three id 14 records follow the stop id, and none of them is read.
    Decode({0x00, 0x05, static_cast<std::uint8_t>(stopId), 0x0E, 0x01, 0x0E, 0x01, 0x0E, 0x01}, params);
    EXPECT_EQ(params.Present, Bits({0}));
    EXPECT_EQ(params.AverageType, 0);
  }
}

// A last record cut short by the end of the data is not decoded, and nothing past the data is read.
TEST(DecodeParams, TruncatedLastRecordIsNotDecoded) {
  struct TruncCase {
    const char* name;
    Bytes reply;
    std::uint64_t present;
  };
  const std::vector<TruncCase> cases = {
      {"32-bit value cut", {0x00, 0x05, 0x02, 0x80, 0x25}, Bits({0})},
      {"id byte alone", {0x00, 0x05, 0x0D}, Bits({0})},
      {"text cut", {0x0B, 'P', 'E', 'M', 'U'}, 0},
      {"taring block one byte short",
       [] {
         Bytes b(AutoTareSettingsBytes, 0x01);
         b[0] = 36;
         return b;
       }(),
       0},
      {"1-byte value missing", {0x07}, 0},
  };
  for (const TruncCase& c : cases) {
    SCOPED_TRACE(c.name);
    paramDUT params;
    // The fields are preset, so a partly written value would show as a change.
    params.BaudRate = 9600;
    params.FirmwareText = "old";
    Decode(c.reply, params);
    EXPECT_EQ(params.Present, c.present);
    EXPECT_EQ(params.BaudRate, 9600u);
    EXPECT_EQ(params.FirmwareText, "old");
    EXPECT_EQ(params.Temperature, 0);
    // The cut block starts with 0x01 bytes, yet none of them reach the first settings slot.
    EXPECT_EQ(params.AutoTareSettings[0], 0);
  }
}

TEST(DecodeParams, EmptyOrNullDataChangesNothing) {
  paramDUT params;
  params.Address = 3;
  // Null data is treated as empty even with a non-zero size, and the call still returns true.
  EXPECT_TRUE(DecodeParams(nullptr, 0, params));
  EXPECT_TRUE(DecodeParams(nullptr, 10, params));
  const std::uint8_t byte = 0;
  EXPECT_TRUE(DecodeParams(&byte, 0, params));
  EXPECT_EQ(params.Present, 0u);
  EXPECT_EQ(params.Address, 3);
}

TEST(DecodeParams, PresenceAccumulatesAndValuesPersist) {
  paramDUT params;
  Decode({0x00, 0x05}, params);
  // Decoding only adds presence bits, so the bits from both calls add up.
  Decode({0x09, 0x10, 0x00, 0x30, 0x01}, params);
  EXPECT_EQ(params.Present, Bits({0, 9, 48}));
  params.Present = 0;  // as the display does after showing
  Decode({0x09, 0x20, 0x00}, params);
  EXPECT_EQ(params.Present, Bits({9}));
  // Fields absent from a reply keep the values earlier replies gave them.
  EXPECT_EQ(params.Address, 5);
  EXPECT_EQ(params.Level, 0x20);
  EXPECT_TRUE(params.PinEnabled);
}

TEST(DecodeParams, TankPointsCopiedWhenGiven) {
  // Id 3 carries 0x2710 (10000) and id 4 carries 0x3E8 (1000).
  const Bytes reply = {0x03, 0x10, 0x27, 0x00, 0x00, 0x04, 0xE8, 0x03, 0x00, 0x00};
  paramDUT params;
  TLevelPoints points;
  Decode(reply, params, &points);
  EXPECT_EQ(params.FullTank, 10000u);
  EXPECT_EQ(params.EmptyTank, 1000u);
  EXPECT_DOUBLE_EQ(points.FullPoint, 10000.0);
  EXPECT_DOUBLE_EQ(points.EmptyPoint, 1000.0);

  // Another record (the remote configuration's) decoded with the same points moves them too.
  paramDUT other;
  // The reply has only id 3, so only FullPoint moves, and EmptyPoint keeps the 1000 from the first
  // decode.
  Decode({0x03, 0x01, 0x00, 0x00, 0x00}, other, &points);
  EXPECT_DOUBLE_EQ(points.FullPoint, 1.0);
  EXPECT_DOUBLE_EQ(points.EmptyPoint, 1000.0);

  // Without points the decoder still fills the record.
  paramDUT alone;
  Decode(reply, alone);
  EXPECT_EQ(alone.FullTank, 10000u);
}

}  // namespace
