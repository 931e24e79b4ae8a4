#include "RemoteReply.h"

#include "FrameCodec.h"
#include "RemoteFrame.h"
#include "RemoteTestFrames.h"
#include "SettingsWrite.h"
#include "paramDUT.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The write command's settings part and the window's record, as a command row and the window hold them.
class InterpretReplyTest : public ::testing::Test {
 protected:
  TRemoteReply Interpret(const std::string& line) { return InterpretReply(line, settings, params); }

  ParamDUTWrite settings{};
  paramDUT params{};
};

const Bytes StatusAndTemperature = {0x0D, 0x01, 0x00, 0x00, 0x00, 0x07, 0xE8};

TEST_F(InterpretReplyTest, MalformedLinesAndFramesGiveTheEmptyTextAndChangeNothing) {
  const Bytes read = ReplyFrame(CMD_READ_PARAMS, StatusAndTemperature);
  Bytes badCrc = read;
  badCrc[SerialReplyOverhead + StatusAndTemperature.size() - 1] ^= 0x01;  // the checksum byte
  Bytes longLength = read;  // announces one byte more than the line carries
  longLength[3] = static_cast<std::uint8_t>(read.size() + 1);
  Bytes shortLength = ReplyFrame(CMD_READ_PARAMS, {});
  shortLength[3] = 7;
  shortLength.back() = Crc8(shortLength.data(), 6);
  const std::string readHex = EncodeHex(read);

  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"empty line", ""},
      {"other prefix", "S486=" + std::to_string(read.size()) + ":" + readHex},
      {"lower-case prefix", "s485=" + std::to_string(read.size()) + ":" + readHex},
      {"no count", "S485=:" + readHex},
      {"no colon", "S485=" + std::to_string(read.size())},
      {"negative count", "S485=-" + std::to_string(read.size()) + ":" + readHex},
      {"count 1024", "S485=1024:" + readHex},
      {"huge count", "S485=184467440737095516170:" + readHex},
      {"count below a frame", "S485=7:" + readHex},
      {"bad checksum on a read", ReplyLine(badCrc)},
      {"length field past the count", "S485=" + std::to_string(read.size()) + ":" + EncodeHex(longLength)},
      {"length field below a frame", ReplyLine(shortLength)},
      {"hex cut short of the count", "S485=" + std::to_string(read.size()) + ":" + readHex.substr(0, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.Mask = ParamBit(5);
    const TRemoteReply reply = Interpret(c.line);
    EXPECT_EQ(reply.Kind, RemoteReplyUnreadable);
    EXPECT_EQ(reply.Text, "");
    EXPECT_EQ(params.Present, 0u);
    EXPECT_EQ(params.Status, 0u);
    EXPECT_EQ(settings.Mask, ParamBit(5));
  }
}

// A line may announce more bytes than it carries. Zero-filling the missing tail would let a frame whose checksum
// happens to match zeros pass as a reply; only the bytes the line carries count.
TEST_F(InterpretReplyTest, MissingBytesDoNotPassAsZeros) {
  // Header announcing 2 bytes more than the line carries, then a byte that brings the CRC register to zero: the
  // absent data byte and checksum would both be 0 and "match".
  Bytes present = {ReplyStart, 5, ReplyType, 0, 0, 0, CMD_WRITE_PARAMS};
  present[3] = static_cast<std::uint8_t>(present.size() + 1 + 2);
  present.push_back(Crc8(present.data(), present.size()));
  ASSERT_EQ(Crc8(present.data(), present.size()), 0);
  const std::string line = "S485=" + std::to_string(present.size() + 2) + ":" + EncodeHex(present);

  const TRemoteReply reply = Interpret(line);
  EXPECT_EQ(reply.Kind, RemoteReplyUnreadable);
  EXPECT_EQ(reply.Text, "");

  // The same frame with its two zero bytes actually present is a reply.
  present.insert(present.end(), {0, 0});
  EXPECT_EQ(Interpret(ReplyLine(present)).Kind, RemoteReplyWriteConfirmed);
}

TEST_F(InterpretReplyTest, ZeroCountMeansTheSensorDidNotAnswer) {
  for (const char* line : {"S485=0:", "S485=0:3E05", "S485=00:"}) {
    SCOPED_TRACE(line);
    const TRemoteReply reply = Interpret(line);
    EXPECT_EQ(reply.Kind, RemoteReplyNoAnswer);
    EXPECT_EQ(reply.Text, "Датчик не отвечает");
  }
}

TEST_F(InterpretReplyTest, ReadReplyDecodesIntoTheWindowRecordAndAccumulates) {
  params.Present = ParamBit(12);
  params.SerialNumber = 4242;

  const TRemoteReply reply = Interpret(ReplyLine(ReplyFrame(CMD_READ_PARAMS, StatusAndTemperature)));
  EXPECT_EQ(reply.Kind, RemoteReplySettingsRead);
  EXPECT_EQ(reply.Text, "Настройки считаны");
  EXPECT_EQ(params.Status, 1u);
  EXPECT_TRUE(params.BootMode);
  EXPECT_EQ(params.Temperature, -24);
  EXPECT_EQ(params.Present, ParamBit(12) | ParamBit(13) | ParamBit(7));
  EXPECT_EQ(params.SerialNumber, 4242u);
}

TEST_F(InterpretReplyTest, LowerCaseHexAndTrailingTextAfterTheCountAreRead) {
  const Bytes frame = ReplyFrame(CMD_READ_PARAMS, StatusAndTemperature);
  std::string hex = EncodeHex(frame);
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(Interpret("S485=" + std::to_string(frame.size()) + ":" + hex + ";\r\n").Kind, RemoteReplySettingsRead);
  EXPECT_EQ(params.Temperature, -24);
}

TEST_F(InterpretReplyTest, OtherValidFramesShowTheLineItself) {
  const std::string otherCommand = ReplyLine(ReplyFrame(CMD_READ_PARAMS_PW, StatusAndTemperature));
  const std::string otherStart = ReplyLine(ReplyFrame(CMD_READ_PARAMS, StatusAndTemperature, '<'));
  for (const std::string& line : {otherCommand, otherStart}) {
    SCOPED_TRACE(line);
    const TRemoteReply reply = Interpret(line);
    EXPECT_EQ(reply.Kind, RemoteReplyOther);
    EXPECT_EQ(reply.Text, line);
    EXPECT_EQ(params.Present, 0u);
  }
}

// The sensor's echo of the records it applied, as the remote device returns it for a composed command.
Bytes EchoOf(const TRemoteCommand& command) { return ReplyFrame(CMD_WRITE_PARAMS, command.Data); }

TEST_F(InterpretReplyTest, WriteEchoConfirmsAndStaysConfirmedOnASecondLook) {
  const TRemoteCommand command = ComposeRemoteCommand(RemoteAveraging, {"200", 0}, "rudobexa");
  ASSERT_TRUE(command.Composed);
  settings = command.Settings;
  const Bytes echo = EchoOf(command);
  // The reply length the remote device waits for is the size of this echo.
  EXPECT_EQ(static_cast<int>(echo.size()), command.ReplyLength);

  for (int look = 0; look < 2; ++look) {
    SCOPED_TRACE(look);
    const TRemoteReply reply = Interpret(ReplyLine(echo));
    EXPECT_EQ(reply.Kind, RemoteReplyWriteConfirmed);
    EXPECT_EQ(reply.Text, "Настройки записаны");
    EXPECT_EQ(settings.Mask, 0u);
  }
}

TEST_F(InterpretReplyTest, WriteEchoWithAnotherValueKeepsItsBit) {
  const TRemoteCommand command = ComposeRemoteCommand(RemoteAveraging, {"200", 0}, "rudobexa");
  settings = command.Settings;
  const TRemoteReply reply = Interpret(ReplyLine(ReplyFrame(CMD_WRITE_PARAMS, {14, 0, 5, 199, 0})));
  EXPECT_EQ(reply.Kind, RemoteReplyWriteFailed);
  EXPECT_EQ(reply.Text, "Ошибка записи настроек");
  EXPECT_EQ(settings.Mask, ParamBit(5));
}

// A confirmed remote write must not reach a connected sensor: no thread side effects exist here, and the window's
// record is not touched by a write reply either.
TEST_F(InterpretReplyTest, WriteEchoOfCalibrationLeavesTheWindowRecordAlone) {
  const TRemoteCommand command = ComposeRemoteCommand(RemoteFullTank, {"1000", 0}, "rudobexa");
  settings = command.Settings;
  EXPECT_EQ(Interpret(ReplyLine(EchoOf(command))).Kind, RemoteReplyWriteConfirmed);
  EXPECT_EQ(params.Present, 0u);
  EXPECT_EQ(params.FullTank, 0u);
}

// From the composed read through the command line the remote device receives to the reply it sends back.
TEST_F(InterpretReplyTest, ReadSettingsRoundTrip) {
  const TRemoteCommand command = ComposeRemoteCommand(RemoteReadSettings, {}, "rudobexa");
  const std::string line =
      BuildRemoteFrame(9, "38400", command.ReplyLength, command.SubCommand, "rudobexa", command.Data, 77);
  const std::string hex = line.substr(line.rfind(':') + 1, line.size() - line.rfind(':') - 2);
  Bytes request(hex.size() / 2);
  ASSERT_EQ(DecodeHex(hex, request), request.size());
  ASSERT_EQ(request.size(), RemoteRequestOverhead + command.Data.size());
  EXPECT_EQ(request[1], 9);
  EXPECT_EQ(request[9], CMD_READ_PARAMS);
  EXPECT_EQ(Crc8(request.data(), request.size() - 1), request.back());

  const Bytes answer = {12, 0x39, 0x30, 0, 0, 1, 1, 5, 30, 0, 16, 0xE8, 0x03};
  EXPECT_EQ(Interpret(ReplyLine(ReplyFrame(request[9], answer))).Text, "Настройки считаны");
  EXPECT_EQ(params.SerialNumber, 12345u);
  EXPECT_EQ(params.Protocol, 1);
  EXPECT_EQ(params.AverageTime, 30);
  EXPECT_EQ(params.FreqFull, 1000);
  EXPECT_EQ(params.Present, ParamBit(12) | ParamBit(1) | ParamBit(5) | ParamBit(16));
}

TEST(DecodeHex, PairsUntilTheBufferOrTheTextEnds) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t capacity;
    Bytes bytes;
  };
  const Case cases[] = {
      {"upper and lower case", "00fFaB9c", 8, {0x00, 0xFF, 0xAB, 0x9C}},
      {"odd length drops the last character", "0A1", 8, {0x0A}},
      {"single character", "F", 8, {}},
      {"empty", "", 8, {}},
      {"other characters count as zero", "zz1G-5", 8, {0x00, 0x10, 0x05}},
      {"stops when the buffer is full", "0102030405", 2, {0x01, 0x02}},
      {"no buffer", "0102", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buffer(c.capacity + 1, 0xEE);  // one guard byte past the capacity
    const std::size_t written = DecodeHex(c.text, std::span(buffer.data(), c.capacity));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written)), c.bytes);
    EXPECT_EQ(buffer[c.capacity], 0xEE);
  }
}

}  // namespace

namespace {

TEST(DescribeWriteEcho, ShowsEchoedValuesButNeverAPassword) {
  const Bytes echo = {0x00, 0x05, 0x03, 0xE8, 0x03, 0x00, 0x00, 0x12, 'n', 'e', 'w', 'p', 'a', 's', 's', '1'};
  EXPECT_EQ(DescribeWriteEcho(ReplyLine(ReplyFrame(CMD_WRITE_PARAMS, echo))), "Записано: 0=5, 3=1000, 18=********");
  EXPECT_EQ(DescribeWriteEcho(ReplyLine(ReplyFrame(CMD_READ_PARAMS, StatusAndTemperature))), "");
  EXPECT_EQ(DescribeWriteEcho("S485=0:"), "");
}

}  // namespace
