/*
 * Tests the search helpers and the serial port list. They check the exact bytes of the search
 * request, how long a search waits at each line speed, and how ParseSearchReplies picks valid
 * answers out of a noisy byte stream. They also check how port names are ordered and where extra
 * ports are appended. Answer and Join let each parse case be written as valid answers mixed with
 * broken bytes.
 */
#include "SearchCodec.h"
#include "SerialPorts.h"

#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a well-formed search answer for one address: the start byte, the address, the FD mark,
// then a CRC-8 over those three bytes, four bytes in all.
Bytes Answer(std::uint8_t address) {
  Bytes bytes = {ReplyStart, address, 0xFD};
  // The checksum covers only the bytes already in the vector, so it has to be appended last.
  bytes.push_back(Crc8(bytes.data(), bytes.size()));
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(SearchCodec, RequestMatchesTheWireContract) {
  const auto request = BuildSearchRequest(0);
  // Fixed expected bytes, so any change to the request layout or to its checksum fails here.
  const Bytes expected = {0x31, 0xFF, 0x82, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x9B};
  EXPECT_EQ(Bytes(request.begin(), request.end()), expected);
}

TEST(SearchCodec, WaitPerSpeed) {
  struct WaitCase {
    int speed;
    int waitMs;
  };
  // Below 38400 the wait grows as the speed falls (9600 gives 2175, 19200 gives 1112). From 38400
  // up it stays at 1000 ms, and speed 0 gives 0.
  const WaitCase cases[] = {{9600, 2175}, {19200, 1112}, {38400, 1000}, {57600, 1000}, {115200, 1000}, {0, 0}};
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(SearchWaitMs(c.speed), c.waitMs);
  }
}

TEST(SearchCodec, ParseSkipsBadBytesAndKeepsEveryValidAnswer) {
  Bytes badCrc = Answer(7);
  // Flipping one bit of the checksum byte (index 3) makes that answer fail its CRC while its other
  // bytes still look well-formed.
  badCrc[3] ^= 0x01;
  struct ParseCase {
    const char* name;
    Bytes bytes;
    std::vector<int> addresses;
  };
  // In the false-start cases the parser must not consume a whole four-byte window on a rejected
  // start, or the valid answer right behind it would be lost.
  const std::vector<ParseCase> cases = {
      {"nothing", {}, {}},
      {"two answers back to back", Join({Answer(7), Answer(12)}), {7, 12}},
      {"bad checksum, then a valid answer", Join({badCrc, Answer(7)}), {7}},
      {"noise around an answer", Join({{0x00, 0x3E, 0x11}, Answer(3), {0xFD, 0x3E}}), {3}},
      {"an answer cut short at the end", Join({Answer(5), {0x3E, 0x06, 0xFD}}), {5}},
      {"start byte without the FD mark", Join({{0x3E, 0x07, 0x00, 0x00}, Answer(9)}), {9}},
      {"answer hidden one byte into a false start", Join({{0x3E}, Answer(4)}), {4}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DevListStruct> list = {{1, 9600, "0", ""}};  // entries already there stay
    // The speed argument is stamped into each new entry, and the return value counts only the
    // entries appended.
    const std::size_t added = ParseSearchReplies(c.bytes, list, 38400);
    ASSERT_EQ(added, c.addresses.size());
    // New entries go after the pre-existing one, which is left untouched.
    ASSERT_EQ(list.size(), 1 + c.addresses.size());
    for (std::size_t i = 0; i < c.addresses.size(); ++i) {
      EXPECT_EQ(list[1 + i].DevAddress, c.addresses[i]);
      EXPECT_EQ(list[1 + i].DevSpeed, 38400);
      EXPECT_EQ(list[1 + i].DevNumber, "0");
      EXPECT_TRUE(list[1 + i].DevName.empty());
    }
  }
}

TEST(SerialPorts, NamesSortAsTextWithoutRegardToCase) {
  const auto sorted = [](QStringList names) {
    std::stable_sort(names.begin(), names.end(), PortNameLess);
    return names;
  };
  // Names compare as text, not as numbers, so COM10 sorts before COM2.
  EXPECT_EQ(sorted({"COM2", "COM10", "COM1"}), QStringList({"COM1", "COM10", "COM2"}));
  // Case is ignored, so com2 sorts before COM3.
  EXPECT_EQ(sorted({"ttyUSB1", "COM3", "com2", "ttyACM0"}), QStringList({"com2", "COM3", "ttyACM0", "ttyUSB1"}));
}

TEST(SerialPorts, ExtraPortsSettingSplitsOnSemicolons) {
  // Each name is trimmed, and the empty pieces left by doubled or trailing semicolons are dropped.
  EXPECT_EQ(SplitExtraPorts(" /dev/pts/3 ;;/tmp/pemu-line; "), QStringList({"/dev/pts/3", "/tmp/pemu-line"}));
  EXPECT_TRUE(SplitExtraPorts("").isEmpty());
}

TEST(SerialPorts, ExtraPortsFollowTheMachinesPortsInTheirOwnOrder) {
  // Extra paths come after whatever ports the machine itself reports, so only the last two entries
  // are checked. They keep the order given rather than being sorted.
  const std::vector<TPortEntry> ports = ListSerialPorts({"/tmp/z-line", "/tmp/a-line"});
  ASSERT_GE(ports.size(), 2u);
  EXPECT_EQ(ports[ports.size() - 2].Path, "/tmp/z-line");
  EXPECT_EQ(ports.back().Path, "/tmp/a-line");
  EXPECT_EQ(ports.back().LinkKind, LinkSerial);
}

}  // namespace
