/*
 * Pins the frame codec against fixed bytes: command codes, the CRC-8 and CRC-32 check values, the
 * request layouts BuildRequest writes for serial and BLE links, the 2014-based timestamp, and what
 * CheckReply returns for good and broken replies. Reply frames are made here by SerialReply and
 * BleReply through WithCrc, so each CheckReply case changes one field of an otherwise valid frame.
 * CheckReply works in place: on success it leaves the data at the start of the buffer and returns
 * its length, while the negative results are the Transact codes the contact thread also uses.
 */
#include "FrameCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the string's characters only, without a terminator.
Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Header, data and CRC in a frame of the final size: appending to a short vector trips a g++ 12 array-bounds
// false positive at -O3.
template <std::size_t HeaderBytes>
Bytes WithCrc(const std::uint8_t (&header)[HeaderBytes], const Bytes& data) {
  Bytes frame(HeaderBytes + data.size() + 1);
  std::copy(std::begin(header), std::end(header), frame.begin());
  std::copy(data.begin(), data.end(), frame.begin() + HeaderBytes);
  // The CRC-8 covers every byte before it and fills the last slot.
  frame[frame.size() - 1] = Crc8(frame.data(), frame.size() - 1);
  return frame;
}

// A serial reply frame with a correct length and CRC, from the given header fields and data.
Bytes SerialReply(std::uint8_t address, std::uint8_t command, const Bytes& data) {
  // The length field counts the whole frame, overhead included, and is stored low byte first in
  // header bytes 3 and 4.
  const std::size_t length = SerialReplyOverhead + data.size();
  const std::uint8_t header[] = {
      ReplyStart, address, ReplyType, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
      0x00,       command};
  return WithCrc(header, data);
}

// A BLE reply has neither start byte nor address: the two length bytes lead, followed by the type
// and the command.
Bytes BleReply(std::uint8_t command, const Bytes& data) {
  const std::size_t length = BleReplyOverhead + data.size();
  const std::uint8_t header[] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), ReplyType,
                                 command};
  return WithCrc(header, data);
}

// Pins the wire contract: command codes, checksums and the search frame of the protocol's own examples.
TEST(FrameContract, CommandCodesAreTheProtocolsOwn) {
  const std::vector<std::pair<int, int>> codes = {
      {CMD_READ_PARAMS, 251}, {CMD_READ_PARAMS_PW, 245}, {CMD_WRITE_PARAMS, 244},   {CMD_WRITE_TARE, 243},
      {CMD_CLEAR_LOG, 242},   {CMD_READ_HASH, 241},      {CMD_RESET_PASSWORD, 240}, {CMD_AUTOTARE_POINT, 239},
      {CMD_READ_TARE, 248},   {CMD_READ_LOG, 250},       {CMD_SEARCH, 253},         {CMD_FW_HEADER, 2},
      {CMD_FW_BLOCK, 6},      {CMD_FW_FINISH, 254}};
  for (const auto& [code, expected] : codes) EXPECT_EQ(code, expected);
  // All 256 codes are checked, so any code outside 242–245 that starts carrying a password fails
  // here.
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(CommandCarriesPassword(static_cast<std::uint8_t>(code)), code >= 242 && code <= 245) << code;
}

TEST(FrameContract, ChecksumCheckValues) {
  const Bytes check = Ascii("123456789");
  // Empty input leaves the CRC-8 register at 0.
  EXPECT_EQ(Crc8(check.data(), check.size()), 0xA1);
  EXPECT_EQ(Crc8(nullptr, 0), 0x00);
  // Callers start at all ones and store the register uninverted: CRC-32/JAMCRC.
  EXPECT_EQ(Crc32Update(0xFFFFFFFFu, check.data(), check.size()), 0x340BC6D9u);
  // Feeding in pieces gives the same register as feeding at once.
  const std::uint32_t head = Crc32Update(0xFFFFFFFFu, check.data(), 4);
  EXPECT_EQ(Crc32Update(head, check.data() + 4, 5), 0x340BC6D9u);
}

TEST(FrameContract, SearchFrameChecksum) {
  // A fixed search frame: start 0x31, broadcast address 0xFF, type 0x82, length 11 low byte first,
  // four zero timestamp bytes and command 253.
  const Bytes search = {0x31, 0xFF, 0x82, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD};
  EXPECT_EQ(Crc8(search.data(), search.size()), 0x9B);

  std::uint8_t tx[FrameBufferBytes];
  // A timestamp of 0 keeps the four time bytes zero, so the built frame must equal the fixed one
  // byte for byte.
  const std::size_t length = BuildRequest(tx, LinkSerial, BroadcastAddress, TPassword{}, CMD_SEARCH, {}, 0);
  ASSERT_EQ(length, 11u);
  EXPECT_EQ(Bytes(tx, tx + 10), search);
  EXPECT_EQ(tx[10], 0x9B);
}

TEST(BuildRequest, SerialLayoutCarriesPasswordOnlyFor242To245) {
  const TPassword password = {'r', 'u', 'd', 'o', 'b', 'e', 'x', 'a'};
  const Bytes data = {8, 9, 13};
  for (const std::uint8_t command : {CMD_READ_PARAMS, CMD_READ_PARAMS_PW, CMD_CLEAR_LOG, CMD_READ_HASH}) {
    SCOPED_TRACE(static_cast<int>(command));
    std::uint8_t tx[FrameBufferBytes];
    const std::size_t length = BuildRequest(tx, LinkSerial, 7, password, command, data, 0x04030201);
    const bool withPassword = CommandCarriesPassword(command);
    // 11 is the 10-byte header plus the CRC; for example CMD_CLEAR_LOG with 3 data bytes gives 11
    // + 8 + 3 = 22.
    const std::size_t expected = 11 + (withPassword ? 8 : 0) + data.size();
    ASSERT_EQ(length, expected);
    EXPECT_EQ(Bytes(tx, tx + 10),
              (Bytes{0x31, 7, 0x82, static_cast<std::uint8_t>(expected), 0, 1, 2, 3, 4, command}));
    // The password fills bytes 10 to 17 and pushes the data to 18; without it, the data follows
    // the command directly.
    const std::size_t dataAt = withPassword ? 18 : 10;
    if (withPassword) {
      EXPECT_EQ(Bytes(tx + 10, tx + 18), Bytes(password.begin(), password.end()));
    }
    EXPECT_EQ(Bytes(tx + dataAt, tx + dataAt + 3), data);
    EXPECT_EQ(tx[length - 1], Crc8(tx, length - 1));
  }
}

TEST(BuildRequest, EmptyPasswordStillFillsEightZeroBytes) {
  std::uint8_t tx[FrameBufferBytes];
  const Bytes ids = {11};
  const std::size_t length = BuildRequest(tx, LinkSerial, 1, TPassword{}, CMD_READ_PARAMS_PW, ids, 0);
  // 11 + 8 + 1 = 20: the password slot is written even when the password is empty.
  ASSERT_EQ(length, 20u);
  EXPECT_EQ(Bytes(tx + 10, tx + 18), Bytes(8, 0));
  EXPECT_EQ(tx[18], 11);
}

TEST(BuildRequest, BleLayoutHasNoStartByteNorAddress) {
  const TPassword password = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes data = {0xAA};
  std::uint8_t tx[FrameBufferBytes];
  std::size_t length = BuildRequest(tx, LinkBle, 7, password, CMD_READ_PARAMS, data, 0x0A0B0C0D);
  ASSERT_EQ(length, 10u);
  // The BLE request is length (low byte first), timestamp, type, command, data and CRC: 8 + 1 + 1
  // = 10 bytes, two fewer than the serial form.
  EXPECT_EQ(Bytes(tx, tx + 10), (Bytes{10, 0, 0x0D, 0x0C, 0x0B, 0x0A, 0x82, 251, 0xAA, Crc8(tx, 9)}));

  length = BuildRequest(tx, LinkBle, 7, password, CMD_WRITE_PARAMS, data, 0);
  // 10 + 8: the password sits right after the command, at bytes 8 to 15.
  ASSERT_EQ(length, 18u);
  EXPECT_EQ(Bytes(tx + 8, tx + 16), Bytes(password.begin(), password.end()));
}

TEST(BuildRequest, FrameThatDoesNotFitIsNotBuilt) {
  const Bytes data(FrameBufferBytes, 0x55);
  std::uint8_t tx[FrameBufferBytes];
  // Data as large as the whole buffer cannot fit beside the header, and 0 is the result for a
  // frame that is not built.
  EXPECT_EQ(BuildRequest(tx, LinkSerial, 1, TPassword{}, CMD_WRITE_TARE, data, 0), 0u);
  EXPECT_EQ(BuildRequest(tx, LinkSerial, 1, TPassword{}, CMD_READ_PARAMS,
                         std::span(data).first(FrameBufferBytes - SerialRequestOverhead), 0),
            FrameBufferBytes);
}

TEST(FrameTimestamp, CountsSecondsFrom2014InLocalTime) {
  std::tm at{};
  at.tm_year = 2014 - 1900;
  at.tm_mday = 1;
  at.tm_sec = 10;
  at.tm_isdst = -1;
  // With tm_isdst at -1, mktime decides daylight saving itself, so 00:00:10 on the first day of
  // 2014 is exactly 10 s after the local epoch.
  EXPECT_EQ(FrameTimestamp(std::mktime(&at)), 10u);
  at.tm_year = 2013 - 1900;
  at.tm_mon = 11;
  at.tm_mday = 31;
  at.tm_hour = 23;
  at.tm_min = 59;
  at.tm_sec = 0;
  at.tm_isdst = -1;
  EXPECT_EQ(FrameTimestamp(std::mktime(&at)), 60u);  // before the epoch: absolute difference
}

// One CheckReply input and outcome; the command and data fields are checked only when the result
// is 0 or more.
struct ReplyCase {
  const char* name;
  int linkKind;
  Bytes received;
  std::uint8_t currentAddress;
  std::uint8_t altAddress;
  int expected;
  std::uint8_t command;
  Bytes data;
};

TEST(CheckReply, Cases) {
  Bytes badCrc = SerialReply(5, 251, {1, 2});
  // Flipping every bit of the CRC byte leaves the rest of the frame valid.
  badCrc.back() ^= 0xFF;
  Bytes withTail = SerialReply(5, 251, {1, 2});
  withTail.insert(withTail.end(), {0xDE, 0xAD});
  Bytes wrongType = SerialReply(5, 251, {1});
  // 0x82 is the request type, so the frame looks like a request rather than a reply.
  wrongType[2] = 0x82;
  Bytes bleWrongType = BleReply(251, {1});
  bleWrongType[2] = 0x82;
  Bytes longerThanReceived = SerialReply(5, 251, {1, 2, 3});
  // The length field promises 3 data bytes, but only 9 bytes arrived.
  longerThanReceived.resize(9);
  // A declared length of 6 is smaller than the serial header itself.
  Bytes lengthBelowHeader = {ReplyStart, 5, ReplyType, 6, 0, 0};
  Bytes bleLengthBelowHeader = {3, 0, ReplyType, 251, 0};
  bleLengthBelowHeader.back() = Crc8(bleLengthBelowHeader.data(), 2);

  // Serial replies from the current or alternative address are accepted and any other address is
  // ignored as not for us, whereas a wrong start or type byte counts as no reply and a broken
  // length or CRC as a bad frame. On BLE there is no address, so 255 plays no part, and a wrong
  // type is a bad frame instead.
  const std::vector<ReplyCase> cases = {
      {"data from current address", LinkSerial, SerialReply(5, 251, {1, 2}), 5, 7, 2, 251, {1, 2}},
      {"data from alternative address", LinkSerial, SerialReply(7, 251, {3}), 5, 7, 1, 251, {3}},
      {"other address is not for us", LinkSerial, SerialReply(6, 251, {3}), 5, 7, TransactNoReply, 0, {}},
      {"address 0 while alternative is 0", LinkSerial, SerialReply(0, 251, {9}), 5, 0, 1, 251, {9}},
      {"extra bytes after frame ignored", LinkSerial, withTail, 5, 0, 2, 251, {1, 2}},
      {"no data gives 0", LinkSerial, SerialReply(5, 244, {}), 5, 0, 0, 244, {}},
      {"bad checksum", LinkSerial, badCrc, 5, 0, TransactBadFrame, 0, {}},
      {"wrong start byte", LinkSerial, {0x3F, 5, 0x92, 8, 0, 0, 251, 0}, 5, 0, TransactNoReply, 0, {}},
      {"wrong type byte is a wrong header", LinkSerial, wrongType, 5, 0, TransactNoReply, 0, {}},
      {"cut short", LinkSerial, longerThanReceived, 5, 0, TransactBadFrame, 0, {}},
      {"fewer than six bytes", LinkSerial, {0x3E, 5, 0x92, 8, 0}, 5, 0, TransactBadFrame, 0, {}},
      {"length below the header", LinkSerial, lengthBelowHeader, 5, 0, TransactBadFrame, 0, {}},
      {"ble data", LinkBle, BleReply(245, {4, 5, 6}), 255, 0, 3, 245, {4, 5, 6}},
      {"ble no data gives 0", LinkBle, BleReply(241, {}), 255, 0, 0, 241, {}},
      {"ble wrong type fails the check", LinkBle, bleWrongType, 255, 0, TransactBadFrame, 0, {}},
      {"ble fewer than five bytes", LinkBle, {5, 0, 0x92, 1}, 255, 0, TransactBadFrame, 0, {}},
      {"ble length below the header", LinkBle, bleLengthBelowHeader, 255, 0, TransactBadFrame, 0, {}},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because CheckReply rewrites the buffer it is given.
    Bytes buffer = c.received;
    std::uint8_t command = 0;
    const int result = CheckReply(c.linkKind, buffer, c.currentAddress, c.altAddress, command);
    EXPECT_EQ(result, c.expected);
    if (result >= 0) {
      EXPECT_EQ(command, c.command);
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + result), c.data);
    }
  }
}

TEST(CheckReply, RequestBuiltForBleRoundTripsThroughReplyLayout) {
  // The BLE reply layout mirrors the request's length-first form: encode data, decode it back.
  const Bytes data = {0x10, 0x20, 0x30, 0x40};
  Bytes frame = BleReply(CMD_READ_LOG, data);
  std::uint8_t command = 0;
  // 4 data bytes come back, moved to the start of the frame.
  ASSERT_EQ(CheckReply(LinkBle, frame, 255, 0, command), 4);
  EXPECT_EQ(command, CMD_READ_LOG);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), data);
}

}  // namespace
