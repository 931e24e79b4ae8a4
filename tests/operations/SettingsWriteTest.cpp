/*
 * Unit-tests the settings write codec. BuildWriteList turns a ParamDUTWrite into id-prefixed
 * records in WriteOrder, and CheckWriteEcho walks a sensor echo, clearing the Mask bits of
 * confirmed records. Every case expects true exactly when the mask ends at zero. FullRecord gives
 * each writable parameter a distinct value, Rec isolates one record by masking a copy to a single
 * id, and Cat joins records, so echoes can be built reordered, truncated or with foreign ids.
 * TRecordingThread logs the tank-point and password calls, and the round-trip tests pass the built
 * list through DecodeParams and back through CheckWriteEcho.
 */
#include "SettingsWrite.h"

#include "ParamBits.h"
#include "paramDUT.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint64_t AllWriteBits() {
  // The result is the OR of ParamBit over every id in WriteOrder, which is the full writable mask.
  std::uint64_t mask = 0;
  for (std::uint8_t id : WriteOrder) mask |= ParamBit(id);
  return mask;
}

template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& field, const char* text) {
  // The field is zero-filled and then up to N characters are copied, so text that fills the field,
  // such as "NewPass1" in eight bytes, has no terminator.
  field.fill(0);
  for (std::size_t i = 0; i < N && text[i]; ++i) field[i] = static_cast<std::uint8_t>(text[i]);
}

// Every writable parameter with a distinct value inside the decoder's ranges.
ParamDUTWrite FullRecord() {
  ParamDUTWrite r;
  r.Address = 7;
  r.Protocol = 1;
  r.BaudRate = 19200;
  r.FullTank = 40000;
  r.EmptyTank = 1000;
  r.AverageTime = 15;
  r.AverageType = 1;
  r.FreqFull = 1500;
  r.FreqEmpty = 500;
  PutText(r.NewPassword, "NewPass1");
  r.ThermoComp = 1;
  r.Bluetooth = 1;
  r.OutputFormat = 2;
  r.FreqMode = 2;
  r.OutputRange = 1;
  r.AnalogFull = 4500;
  r.AnalogEmpty = 500;
  r.AutoIssueMode = 1;
  r.AutoIssueInterval = 60;
  // Four distinct bytes show the little-endian order: 0x11223344 goes out as 0x44, 0x33, 0x22,
  // 0x11.
  r.DryTank = 0x11223344;
  r.WetTank = 0x55667788;
  PutText(r.BtIdent, "PEMU-BTX");  // the eighth byte is never sent
  r.LevelFull = 1023;
  r.LevelEmpty = 0;
  r.PinEnabled = 1;
  PutText(r.Pin, "1aZ9");
  r.OldFormat = 1;
  r.Mask = AllWriteBits();
  return r;
}

Bytes WriteList(const ParamDUTWrite& record) {
  Bytes out(FrameBufferBytes);
  // BuildWriteList returns the bytes it used, and the vector is cut to that; a zero return leaves
  // it empty.
  out.resize(BuildWriteList(record, out));
  return out;
}

// The record of one parameter as the write list carries it.
Bytes Rec(std::uint8_t id, const ParamDUTWrite& record = FullRecord()) {
  // A copy masked to the single id yields only that record's bytes, in the encoding the full list
  // uses.
  ParamDUTWrite one = record;
  one.Mask = ParamBit(id);
  return WriteList(one);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Runs the check on a heap block of exactly the echo's size, so a read past the end shows under a sanitizer.
bool Check(const Bytes& echo, ParamDUTWrite& record, TWriteEchoThread* thread = nullptr) {
  auto block = std::make_unique<std::uint8_t[]>(echo.size());
  std::copy(echo.begin(), echo.end(), block.get());
  return CheckWriteEcho(block.get(), echo.size(), record, thread);
}

TEST(BuildWriteList, EveryBitInFixedOrderPasswordFirst) {
  // Worked values: 19200 = 0x4B00, 40000 = 0x9C40, 1000 = 0x03E8, 1500 = 0x05DC, 500 = 0x01F4,
  // 4500 = 0x1194 and 1023 = 0x03FF, each low byte first. Record 46 carries LevelFull then
  // LevelEmpty, two bytes each. Record 48's value 0x03 holds both flags.
  const Bytes expected = {
      18, 'N',  'e',  'w',  'P',  'a',  's',  's',  '1',                     // new password
      0,  7,                                                                 // address
      24, 1,    23,   1,    1,    1,    35,   1,    34,   2,                 // thermo, BT, protocol, range, mode
      2,  0x00, 0x4B, 0x00, 0x00,                                            // 19200
      42, 0x44, 0x33, 0x22, 0x11, 43,   0x88, 0x77, 0x66, 0x55,              // dry, wet
      3,  0x40, 0x9C, 0x00, 0x00, 4,    0xE8, 0x03, 0x00, 0x00,              // full, empty
      5,  15,   0,    14,   1,    26,   2,                                   // averaging, format
      16, 0xDC, 0x05, 17,   0xF4, 0x01, 40,   0xF4, 0x01, 39,   0x94, 0x11,  // frequencies, analog
      41, 60,   0,    0,    1,                                               // HEX every 60 s
      44, 'P',  'E',  'M',  'U',  '-',  'B',  'T',                           // identifier, 7 bytes
      46, 0xFF, 0x03, 0x00, 0x00,                                            // level range
      47, '1',  'a',  'Z',  '9',  48,   0x03,                                // PIN and flags
  };
  const Bytes list = WriteList(FullRecord());
  EXPECT_EQ(list, expected);
  // The full record fills the 90-byte maximum exactly.
  EXPECT_EQ(list.size(), MaxWriteListBytes);
  EXPECT_EQ(MaxWriteListBytes, 90u);
}

TEST(BuildWriteList, OnlyMaskedRecordsOfTheWriteOrder) {
  struct MaskCase {
    const char* name;
    std::uint64_t mask;
    Bytes expected;
  };
  // The mask's bit order does not matter: output follows WriteOrder, so Bits({5, 0}) yields the
  // address first. Ids 6, 13, 45 and 63 are dropped.
  const std::vector<MaskCase> cases = {
      {"nothing", 0, {}},
      {"address and averaging", Bits({5, 0}), {0, 7, 5, 15, 0}},
      {"ids outside the write order are not written", Bits({6, 13, 45, 63, 0}), {0, 7}},
      {"monitor link page", Bits({48, 47}), {47, '1', 'a', 'Z', '9', 48, 0x03}},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParamDUTWrite record = FullRecord();
    record.Mask = c.mask;
    EXPECT_EQ(WriteList(record), c.expected);
  }
}

TEST(BuildWriteList, TooSmallBufferGetsNothing) {
  ParamDUTWrite record = FullRecord();
  // Record 18 is nine bytes (id and eight characters) and the address record is two, so eleven are
  // needed. With ten the buffer is left untouched.
  record.Mask = Bits({18, 0});  // 11 bytes
  Bytes out(10, 0xAA);
  EXPECT_EQ(BuildWriteList(record, out), 0u);
  EXPECT_EQ(out, Bytes(10, 0xAA));

  out.assign(11, 0xAA);
  EXPECT_EQ(BuildWriteList(record, out), 11u);
  EXPECT_EQ(out[0], 18);
  // The byte at index 9 is the address record's id, so it is 0.
  EXPECT_EQ(out[9], 0);

  EXPECT_EQ(BuildWriteList(record, std::span<std::uint8_t>()), 0u);
}

TEST(BuildWriteList, AutoIssuePacksModeOverInterval) {
  struct PackCase {
    std::uint8_t mode;
    std::uint32_t interval;
    Bytes expected;
  };
  // Each record carries the interval's low 24 bits, low byte first, then the mode byte. With
  // 0x01234567 the top byte 0x01 is dropped and mode 1 fills that slot.
  const std::vector<PackCase> cases = {
      {2, 30, {41, 0x1E, 0x00, 0x00, 0x02}},
      {1, 0x01234567, {41, 0x67, 0x45, 0x23, 0x01}},  // interval bits above 24 never reach the mode
      {0, 0xFFFFFFFF, {41, 0xFF, 0xFF, 0xFF, 0x00}},
      {255, 0, {41, 0x00, 0x00, 0x00, 0xFF}},
  };
  for (const PackCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.interval));
    ParamDUTWrite record;
    record.AutoIssueMode = c.mode;
    record.AutoIssueInterval = c.interval;
    EXPECT_EQ(Rec(41, record), c.expected);
  }
}

TEST(BuildWriteList, MonitorFlagsPackAsBits) {
  struct FlagCase {
    std::uint8_t pinEnabled;
    std::uint8_t oldFormat;
    std::uint8_t expected;
  };
  // Any nonzero PinEnabled sets bit 0 and any nonzero OldFormat sets bit 1, so 5/0 gives 1, 0/6
  // gives 2 and 255/255 gives 3.
  const FlagCase cases[] = {{0, 0, 0}, {1, 0, 1}, {5, 0, 1}, {0, 1, 2}, {0, 6, 2}, {1, 1, 3}, {255, 255, 3}};
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.pinEnabled) + "/" + std::to_string(c.oldFormat));
    ParamDUTWrite record;
    record.PinEnabled = c.pinEnabled;
    record.OldFormat = c.oldFormat;
    EXPECT_EQ(Rec(48, record), (Bytes{48, c.expected}));
  }
}

TEST(FillTextField, ConvertsCutsAndPads) {
  std::array<std::uint8_t, 8> field;
  field.fill(0xAA);
  // The four Cyrillic letters become one byte each and the rest of the field is zeroed. Longer
  // text is cut to eight bytes, and empty text clears the 0xAA fill.
  FillTextField(field, "ПЕМУ");
  EXPECT_EQ(field, (std::array<std::uint8_t, 8>{0xCF, 0xC5, 0xCC, 0xD3, 0, 0, 0, 0}));
  FillTextField(field, "0123456789");
  EXPECT_EQ(field, (std::array<std::uint8_t, 8>{'0', '1', '2', '3', '4', '5', '6', '7'}));
  FillTextField(field, "");
  EXPECT_EQ(field, (std::array<std::uint8_t, 8>{}));
}

struct EchoCase {
  const char* name;
  // The mask holds the bits asked before the check; remaining is the mask expected afterwards.
  std::uint64_t mask;
  Bytes echo;
  bool confirmed;
  std::uint64_t remaining;
};

TEST(CheckWriteEcho, ConfirmsOnlyWhatTheSensorEchoed) {
  // Every field changed here gives a record that differs from FullRecord's, for the mismatch and
  // presence-only cases.
  ParamDUTWrite other = FullRecord();
  other.AverageTime = 16;
  other.Address = 9;
  other.LevelFull = 4095;
  other.AnalogFull = 1;
  other.AnalogEmpty = 2;
  other.AutoIssueMode = 2;
  other.PinEnabled = 0;
  other.OldFormat = 0;
  const Bytes all = WriteList(FullRecord());
  Bytes allButFull;
  {
    ParamDUTWrite r = FullRecord();
    r.Mask &= ~ParamBit(3);
    allButFull = WriteList(r);
  }
  Bytes intervalDiffers;
  {
    ParamDUTWrite r = FullRecord();
    r.AverageTime = 16;
    intervalDiffers = WriteList(r);
  }
  const Bytes unknown6 = {6, 0, 0, 0, 0};
  const Bytes status13 = {13, 0, 0, 0, 0};

  // The rules shown: echo order does not matter, a differing value keeps its bit, and extra
  // records are ignored. Id 6, read-only 13, ids above 48 and a truncated record all end the walk,
  // so the records after them are unseen. Ids 39, 40, 41, 46 and 48 confirm on presence alone,
  // even with other values.
  const std::vector<EchoCase> cases = {
      {"every record echoed", AllWriteBits(), all, true, 0},
      {"echo in another order", Bits({0, 2, 5}), Cat({Rec(5), Rec(2), Rec(0)}), true, 0},
      {"averaging interval differs", AllWriteBits(), intervalDiffers, false, Bits({5})},
      {"address differs", Bits({0, 5}), Cat({Rec(0, other), Rec(5)}), false, Bits({0})},
      {"parameter missing", AllWriteBits(), allButFull, false, Bits({3})},
      {"extra echoed parameters", Bits({0}), Cat({Rec(24), Rec(0), Rec(5, other)}), true, 0},
      {"id 6 ends the walk", Bits({0, 1, 5}), Cat({Rec(0), unknown6, Rec(1), Rec(5)}), false, Bits({1, 5})},
      {"id 6 after everything", Bits({0}), Cat({Rec(0), unknown6}), true, 0},
      {"a read-only id ends the walk", Bits({0, 1}), Cat({Rec(0), status13, Rec(1)}), false, Bits({1})},
      {"id above 48 ends the walk", Bits({0, 1}), Cat({Rec(0), Bytes{200, 1}, Rec(1)}), false, Bits({1})},
      {"last record cut short", Bits({0, 2}), Cat({Rec(0), Bytes{2, 0x00, 0x4B}}), false, Bits({2})},
      {"id byte alone at the end", Bits({0, 18}), Cat({Rec(0), Bytes{18}}), false, Bits({18})},
      {"cut record after full confirmation", Bits({0}), Cat({Rec(0), Bytes{3, 0x40}}), true, 0},
      {"empty echo", Bits({0}), {}, false, Bits({0})},
      {"empty echo, nothing asked", 0, {}, true, 0},
      {"presence alone confirms 39, 40, 41, 46, 48", Bits({39, 40, 41, 46, 48}),
       Cat({Rec(39, other), Rec(40, other), Rec(41, other), Rec(46, other), Rec(48, other)}), true, 0},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParamDUTWrite record = FullRecord();
    record.Mask = c.mask;
    EXPECT_EQ(Check(c.echo, record), c.confirmed);
    EXPECT_EQ(record.Mask, c.remaining);
  }
}

// Each compared parameter, echoed with its last value byte changed, stays unconfirmed.
TEST(CheckWriteEcho, EveryComparedIdRejectsAChangedValue) {
  // Flipping the last byte alters the value each id compares. A second record follows, 26 or else
  // 14, so its confirmation proves the walk continued.
  const std::uint8_t compared[] = {0, 1, 14, 23, 24, 26, 34, 35, 5, 16, 17, 2, 3, 4, 42, 43, 18, 44, 47};
  for (std::uint8_t id : compared) {
    SCOPED_TRACE("id " + std::to_string(id));
    Bytes echo = Rec(id);
    echo.back() ^= 0x01;
    const std::uint8_t after = id == 26 ? 14 : 26;
    ParamDUTWrite record = FullRecord();
    record.Mask = ParamBit(id) | ParamBit(after);
    EXPECT_FALSE(Check(Cat({echo, Rec(after)}), record));
    EXPECT_EQ(record.Mask, ParamBit(id));  // the walk went on past the mismatch
  }
}

TEST(CheckWriteEcho, IdentifierComparesSevenBytes) {
  ParamDUTWrite echoed = FullRecord();
  // The eighth byte differs, but only seven identifier bytes are sent, so the echo still confirms.
  echoed.BtIdent[7] = 'Q';
  ParamDUTWrite record = FullRecord();
  record.Mask = ParamBit(44);
  EXPECT_TRUE(Check(Rec(44, echoed), record));
}

TEST(CheckWriteEcho, SecondCheckOfTheSameReplyStillConfirms) {
  ParamDUTWrite record = FullRecord();
  const Bytes echo = WriteList(record);
  // The first check clears the mask to zero, and with nothing left to confirm the second check
  // still returns true.
  EXPECT_TRUE(Check(echo, record));
  EXPECT_TRUE(Check(echo, record));
  EXPECT_EQ(record.Mask, 0u);
}

TEST(CheckWriteEcho, NullReplyConfirmsNothing) {
  ParamDUTWrite record = FullRecord();
  // A null reply with a nonzero length confirms nothing and leaves every bit set.
  EXPECT_FALSE(CheckWriteEcho(nullptr, 20, record, nullptr));
  EXPECT_EQ(record.Mask, AllWriteBits());
}

class TRecordingThread : public TWriteEchoThread {
 public:
  std::vector<std::string> calls;
  // Values are cast to long so the logged text has no fraction.
  void SetFullPoint(double value) override { calls.push_back("full " + std::to_string(static_cast<long>(value))); }
  void SetEmptyPoint(double value) override { calls.push_back("empty " + std::to_string(static_cast<long>(value))); }
  void AcceptNewPassword(const TPassword& password) override {
    calls.push_back("password " + std::string(password.begin(), password.end()));
  }
};

TEST(CheckWriteEcho, ThreadSideEffectsForTankPointsAndPassword) {
  ParamDUTWrite changed = FullRecord();
  changed.FullTank = 39999;
  changed.NewPassword[7] = '2';
  struct HookCase {
    const char* name;
    std::uint64_t mask;
    Bytes echo;
    bool confirmed;
    std::vector<std::string> calls;
  };
  // The cases show that a tank point is passed on whenever record 3 or 4 is echoed, whether asked
  // or matching. The new password is passed only when record 18 was asked for and matches. Calls
  // follow echo order, so the password comes first.
  const std::vector<HookCase> cases = {
      {"every record, in echo order",
       AllWriteBits(),
       WriteList(FullRecord()),
       true,
       {"password NewPass1", "full 40000", "empty 1000"}},
      {"tank point taken even when it differs",
       Bits({3, 4}),
       Cat({Rec(3, changed), Rec(4)}),
       false,
       {"full 39999", "empty 1000"}},
      {"tank point taken even when not asked for", Bits({0}), Cat({Rec(0), Rec(4)}), true, {"empty 1000"}},
      {"password that differs is not taken", Bits({18}), Rec(18, changed), false, {}},
      {"password not asked for is not taken", Bits({0}), Cat({Rec(0), Rec(18)}), true, {}},
      {"no echo of 3, 4 or 18", Bits({0, 5}), Cat({Rec(0), Rec(5)}), true, {}},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParamDUTWrite record = FullRecord();
    record.Mask = c.mask;
    TRecordingThread thread;
    EXPECT_EQ(Check(c.echo, record, &thread), c.confirmed);
    EXPECT_EQ(thread.calls, c.calls);

    // Without a contact thread, as the remote configuration checks: same verdict, same mask.
    ParamDUTWrite remote = FullRecord();
    remote.Mask = c.mask;
    EXPECT_EQ(Check(c.echo, remote, nullptr), c.confirmed);
    EXPECT_EQ(remote.Mask, record.Mask);
  }
}

TEST(SettingsWriteRoundTrip, WriteListDecodesToTheWrittenValues) {
  const ParamDUTWrite w = FullRecord();
  const Bytes list = WriteList(w);
  paramDUT p;
  TLevelPoints points;
  // The decoder reads the list as a settings reply. Present must equal the written mask, the
  // identifier comes back as seven characters, and the two flags come back as bools.
  ASSERT_TRUE(DecodeParams(list.data(), list.size(), p, &points));
  EXPECT_EQ(p.Present, AllWriteBits());
  EXPECT_EQ(p.Password, "NewPass1");
  EXPECT_EQ(p.Address, w.Address);
  EXPECT_EQ(p.ThermoComp, w.ThermoComp);
  EXPECT_EQ(p.Bluetooth, w.Bluetooth);
  EXPECT_EQ(p.Protocol, w.Protocol);
  EXPECT_EQ(p.OutputRange, w.OutputRange);
  EXPECT_EQ(p.FreqMode, w.FreqMode);
  EXPECT_EQ(p.BaudRate, w.BaudRate);
  EXPECT_EQ(p.DryTank, w.DryTank);
  EXPECT_EQ(p.WetTank, w.WetTank);
  EXPECT_EQ(p.FullTank, w.FullTank);
  EXPECT_EQ(p.EmptyTank, w.EmptyTank);
  EXPECT_DOUBLE_EQ(points.FullPoint, w.FullTank);
  EXPECT_DOUBLE_EQ(points.EmptyPoint, w.EmptyTank);
  EXPECT_EQ(p.AverageTime, w.AverageTime);
  EXPECT_EQ(p.AverageType, w.AverageType);
  EXPECT_EQ(p.OutputFormat, w.OutputFormat);
  EXPECT_EQ(p.FreqFull, w.FreqFull);
  EXPECT_EQ(p.FreqEmpty, w.FreqEmpty);
  EXPECT_EQ(p.AnalogEmpty, w.AnalogEmpty);
  EXPECT_EQ(p.AnalogFull, w.AnalogFull);
  EXPECT_EQ(p.AutoIssueMode, w.AutoIssueMode);
  EXPECT_EQ(p.AutoIssueInterval, w.AutoIssueInterval);
  EXPECT_EQ(p.BtIdent, "PEMU-BT");
  EXPECT_EQ(p.LevelFull, w.LevelFull);
  EXPECT_EQ(p.LevelEmpty, w.LevelEmpty);
  EXPECT_EQ(p.Pin, "1aZ9");
  EXPECT_TRUE(p.PinEnabled);
  EXPECT_TRUE(p.OldFormat);
}

TEST(SettingsWriteRoundTrip, WriteListEchoedBackConfirms) {
  // The full mask is tried first, then each writable id alone. Every list echoed back unchanged
  // must clear its mask.
  std::vector<std::uint64_t> masks = {AllWriteBits()};
  for (std::uint8_t id : WriteOrder) masks.push_back(ParamBit(id));
  for (std::uint64_t mask : masks) {
    SCOPED_TRACE("mask " + std::to_string(mask));
    ParamDUTWrite record = FullRecord();
    record.Mask = mask;
    const Bytes list = WriteList(record);
    EXPECT_TRUE(Check(list, record));
    EXPECT_EQ(record.Mask, 0u);
  }
}

}  // namespace
