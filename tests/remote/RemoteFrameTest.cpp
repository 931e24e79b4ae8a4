/*
 * Checks how a command for a remote sensor is built. BuildRemoteRequest lays out the binary frame
 * with its password field and CRC-8, and BuildRemoteFrame wraps that as an S485= line of
 * colon-separated numbers and hex. CheckRemoteTarget validates address and password.
 * ComposeRemoteCommand turns a setting and control input into data, mask, reply length and
 * description. One case table drives both composition and the check that the sensor echoing the
 * data confirms every requested setting.
 */
#include "RemoteFrame.h"

#include "FrameCodec.h"
#include "RemoteReply.h"
#include "SettingsWrite.h"
#include "paramDUT.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Passed as the configured default password; the Bluetooth password setting refuses this value.
const std::string DefaultPassword = "rudobexa";

// The numeric fields and the hex part of an "S485=" line, split at ':' and the closing ';'.
struct TCommandLineParts {
  std::vector<std::string> Fields;
  bool Closed = false;
};

// Assumes the line starts with S485=, which callers assert first. The trailing semicolon is
// recorded and removed, then the rest splits at each colon, so "S485=1:2:ff;" gives 1, 2 and ff
// with Closed set.
TCommandLineParts SplitCommandLine(const std::string& line) {
  TCommandLineParts parts;
  std::string body = line.substr(std::string("S485=").size());
  parts.Closed = !body.empty() && body.back() == ';';
  if (parts.Closed) body.pop_back();
  std::size_t start = 0;
  for (std::size_t colon; (colon = body.find(':', start)) != std::string::npos; start = colon + 1)
    parts.Fields.push_back(body.substr(start, colon - start));
  parts.Fields.push_back(body.substr(start));
  return parts;
}

TEST(RemoteRequest, WriteFrameLayoutAndChecksum) {
  const Bytes data = {1, 1};
  // Two data bytes make a 21-byte frame, so the overhead is 19; offsets 3 and 4 hold the length
  // 0x15, and the last argument appears little-endian as 01 02 03 04 at offsets 5 to 8.
  const Bytes frame = BuildRemoteRequest(5, CMD_WRITE_PARAMS, "12345678", data, 0x04030201);
  // Worked by hand: header, the password field, the record, and the CRC-8 over all of it.
  const Bytes expected = {0x31, 0x05, 0x83, 0x15, 0x00, 0x01, 0x02, 0x03, 0x04, 0xF4, '1',
                          '2',  '3',  '4',  '5',  '6',  '7',  '8',  0x01, 0x01, 0xE1};
  EXPECT_EQ(frame, expected);
}

TEST(RemoteRequest, PasswordFieldIsCp1251CutOrZeroPaddedToEightBytes) {
  struct Case {
    const char* name;
    std::string password;
    Bytes field;
  };
  const Case cases[] = {
      {"empty", "", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"short", "abc", {'a', 'b', 'c', 0, 0, 0, 0, 0}},
      {"long", "abcdefghij", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
      {"cyrillic", "пароль12", {0xEF, 0xE0, 0xF0, 0xEE, 0xEB, 0xFC, '1', '2'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The read command carries the password too, unlike a read on the sensor link.
    const Bytes frame = BuildRemoteRequest(1, CMD_READ_PARAMS, c.password, Bytes{8}, 0);
    // One data byte 8 gives overhead plus one; the password fills offsets 10 to 17 and the data
    // byte sits at 18.
    ASSERT_EQ(frame.size(), RemoteRequestOverhead + 1);
    EXPECT_EQ(Bytes(frame.begin() + 10, frame.begin() + 18), c.field);
    EXPECT_EQ(frame[18], 8);
    // The final byte is the CRC-8 of every byte before it.
    EXPECT_EQ(frame.back(), Crc8(frame.data(), frame.size() - 1));
  }
}

TEST(RemoteRequest, DataBeyondTheSixteenBitLengthIsRefused) {
  // Overhead plus this data makes exactly 65535 bytes, the most a two-byte length holds; one byte
  // more gives an empty frame, and BuildRemoteFrame returns an empty line.
  EXPECT_EQ(BuildRemoteRequest(1, CMD_WRITE_PARAMS, "", Bytes(0xFFFF - RemoteRequestOverhead), 0).size(), 0xFFFFu);
  EXPECT_TRUE(BuildRemoteRequest(1, CMD_WRITE_PARAMS, "", Bytes(0xFFFF - RemoteRequestOverhead + 1), 0).empty());
  EXPECT_EQ(BuildRemoteFrame(1, "19200", 10, CMD_WRITE_PARAMS, "", Bytes(0x10000), 0), "");
}

TEST(RemoteCommandLine, ReadSettingsLineIsExact) {
  const std::string line =
      BuildRemoteFrame(7, "19200", 84, CMD_READ_PARAMS, DefaultPassword, RemoteReadSettingsIds, 0x40302010);
  // The first field, 37, is the frame length: 19 bytes of overhead plus 18 data bytes. The third
  // argument, 84, becomes the second field.
  EXPECT_EQ(line, "S485=37:84:300:19200:310783250010203040FB7275646F626578610C0D150B01030405060E10111A222308091763;");
}

TEST(RemoteCommandLine, LengthFieldEqualsFirstNumberAndHalfTheHex) {
  // Frames go above 256 bytes: 300 data bytes make 319 = 0x13F, so offset 3 holds 0x3F and offset
  // 4 holds 1.
  for (const std::size_t dataBytes : {0u, 1u, 18u, 255u, 300u}) {
    SCOPED_TRACE(dataBytes);
    const std::string line =
        BuildRemoteFrame(254, "115200", 13, CMD_WRITE_PARAMS, "abcdefgh", Bytes(dataBytes, 0xA5), 123);
    ASSERT_TRUE(line.starts_with("S485="));
    const TCommandLineParts parts = SplitCommandLine(line);
    EXPECT_TRUE(parts.Closed);
    ASSERT_EQ(parts.Fields.size(), 5u);
    EXPECT_EQ(parts.Fields[1], "13");
    EXPECT_EQ(parts.Fields[2], "300");
    EXPECT_EQ(parts.Fields[3], "115200");
    const std::string& hex = parts.Fields[4];
    // The first field counts frame bytes, two hex digits each.
    EXPECT_EQ(std::stoul(parts.Fields[0]), hex.size() / 2);
    Bytes frame(hex.size() / 2);
    ASSERT_EQ(DecodeHex(hex, frame), frame.size());
    EXPECT_EQ(frame[3] | (frame[4] << 8), static_cast<int>(frame.size()));
    EXPECT_EQ(frame.size(), RemoteRequestOverhead + dataBytes);
  }
}

TEST(RemoteCommandLine, SpeedThatIsNotANumberIsRefused) {
  // Each of these would put a separator, sign, blank or newline into the line, or nothing at all,
  // and each gives an empty line.
  for (const char* speed : {"", "19200:1", "19200;", " 19200", "-9600", "9600\n"}) {
    SCOPED_TRACE(speed);
    EXPECT_EQ(BuildRemoteFrame(1, speed, 10, CMD_WRITE_PARAMS, "12345678", Bytes{1, 0}, 0), "");
  }
}

TEST(EncodeHex, UpperCaseTwoDigitsPerByte) {
  // Each byte becomes two upper-case digits with a leading zero kept, so 0x0F gives 0F.
  EXPECT_EQ(EncodeHex(Bytes{0x00, 0xAB, 0x0F, 0xFF, 0x3e}), "00AB0FFF3E");
  EXPECT_EQ(EncodeHex(Bytes{}), "");
}

// The address is checked first, so an empty address with an empty password reports the address.
// Addresses 0 to 254 pass; signs, blanks, non-digits, 255 and overlong numbers do not. Password
// length counts characters, not bytes.
TEST(CheckRemoteTarget, AddressThenPasswordInOrder) {
  struct Case {
    const char* address;
    const char* password;
    TRemoteTargetField field;
    const char* message;
    int acceptedAddress;
  };
  const Case cases[] = {
      {"", "12345678", RemoteTargetAddress, "Не задан адрес датчика", 0},
      {"", "", RemoteTargetAddress, "Не задан адрес датчика", 0},
      {"255", "12345678", RemoteTargetAddress, "Некорректный адрес датчика", 0},
      {"-1", "12345678", RemoteTargetAddress, "Некорректный адрес датчика", 0},
      {"1.%", "12345678", RemoteTargetAddress, "Некорректный адрес датчика", 0},
      {"+-7", "12345678", RemoteTargetAddress, "Некорректный адрес датчика", 0},
      {" 7", "12345678", RemoteTargetAddress, "Некорректный адрес датчика", 0},
      {"99999999999", "12345678", RemoteTargetAddress, "Некорректный адрес датчика", 0},
      {"7", "", RemoteTargetPassword, "Не задан пароль", 0},
      {"7", "1234567", RemoteTargetPassword, "Пароль должен быть 8 символов", 0},
      {"7", "123456789", RemoteTargetPassword, "Пароль должен быть 8 символов", 0},
      // Eight characters, fourteen UTF-8 bytes.
      {"7", "пароль12", RemoteTargetOk, "", 7},
      {"0", "12345678", RemoteTargetOk, "", 0},
      {"254", "12345678", RemoteTargetOk, "", 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " / " + c.password);
    const TRemoteTarget target = CheckRemoteTarget(c.address, c.password);
    EXPECT_EQ(target.Field, c.field);
    EXPECT_EQ(target.Message, c.message);
    if (c.field == RemoteTargetOk) {
      // The parsed address is checked only when the target is accepted.
      EXPECT_EQ(target.Address, c.acceptedAddress);
    }
  }
}

// What the control holds. Plain text here: a table of std::string members trips a g++ 12 maybe-uninitialized
// false positive at -O3.
struct TControlInput {
  const char* text;
  // Selected entry of a list control; -1 stands for nothing chosen, as the protocol none row
  // shows.
  int index;
};

struct TComposeCase {
  const char* name;
  TRemoteSetting setting;
  TControlInput input;
  // An empty but non-null text, as in the format none row, still expects a refused command with
  // that empty Error.
  const char* error;  // nullptr: composed
  Bytes data;
  std::uint64_t mask;
  // In the rows, 10 goes with a one-byte value, 13 with two- or four-byte values and 17 with the
  // eight-byte password.
  int replyLength;
  const char* description;
};

// Each composed row's data starts with the setting's id, which is also the mask bit; numbers
// follow little-endian, as 19200 = 0x4B00 gives 00 4B 00 00. Averaging writes id 14 with 0 and id
// 5 with 200 as two bytes, setting both bits. Format 5 and signal 4 compose with an empty
// description.
const TComposeCase ComposeCases[] = {
    {"protocol LLS", RemoteProtocol, {"", 0}, nullptr, {1, 0}, ParamBit(1), 10, "Изменение протокола на LLS"},
    {"protocol ModBus", RemoteProtocol, {"", 1}, nullptr, {1, 1}, ParamBit(1), 10, "Изменение протокола на ModBUS"},
    {"protocol none", RemoteProtocol, {"", -1}, "Протокол не выбран", {}, 0, 0, ""},
    {"protocol 2", RemoteProtocol, {"", 2}, "Протокол не выбран", {}, 0, 0, ""},
    {"speed 19200",
     RemoteBaudRate,
     {"19200", 0},
     nullptr,
     {2, 0x00, 0x4B, 0, 0},
     ParamBit(2),
     13,
     "Изменение скорости на 19200"},
    {"speed text", RemoteBaudRate, {"fast", 0}, "Некорректное значение скорости", {}, 0, 0, ""},
    {"speed empty", RemoteBaudRate, {"", 0}, "Некорректное значение скорости", {}, 0, 0, ""},
    {"speed 115201", RemoteBaudRate, {"115201", 0}, "Скорость не выбрана", {}, 0, 0, ""},
    {"empty tank 750000",
     RemoteEmptyTank,
     {"750000", 0},
     nullptr,
     {4, 0xB0, 0x71, 0x0B, 0x00},
     ParamBit(4),
     13,
     "Изменение калибровки \"Пустой Бак\" на 750000"},
    {"empty tank 750001", RemoteEmptyTank, {"750001", 0}, "Недопустимое значение калибровки", {}, 0, 0, ""},
    {"empty tank -1", RemoteEmptyTank, {"-1", 0}, "Недопустимое значение калибровки", {}, 0, 0, ""},
    {"full tank 0",
     RemoteFullTank,
     {"0", 0},
     nullptr,
     {3, 0, 0, 0, 0},
     ParamBit(3),
     13,
     "Изменение калибровки \"Полный Бак\" на 0"},
    {"full tank text", RemoteFullTank, {"12a", 0}, "Недопустимое значение калибровки", {}, 0, 0, ""},
    {"format litres",
     RemoteOutputFormat,
     {"", 1},
     nullptr,
     {26, 1},
     ParamBit(26),
     10,
     "Изменение формата выдываемых показаний на объём в литрах"},
    {"format 5", RemoteOutputFormat, {"", 5}, nullptr, {26, 5}, ParamBit(26), 10, ""},
    {"format none", RemoteOutputFormat, {"", -1}, "", {}, 0, 0, ""},
    {"bt password default", RemoteBtPassword, {"rudobexa", 0}, "Недопустимый пароль", {}, 0, 0, ""},
    {"bt password short", RemoteBtPassword, {"abc", 0}, "Пароль должен быть 8 символов", {}, 0, 0, ""},
    {"bt password cyrillic",
     RemoteBtPassword,
     {"пароль12", 0},
     nullptr,
     {18, 0xEF, 0xE0, 0xF0, 0xEE, 0xEB, 0xFC, '1', '2'},
     ParamBit(18),
     17,
     "Пароль изменён на пароль12"},
    {"bluetooth on", RemoteBluetooth, {"", 1}, nullptr, {23, 1}, ParamBit(23), 10, "Включение bluetooth"},
    {"bluetooth off", RemoteBluetooth, {"", 0}, nullptr, {23, 0}, ParamBit(23), 10, "Отключение bluetooth"},
    {"signal none", RemoteFreqMode, {"", -1}, "", {}, 0, 0, ""},
    {"signal autotare",
     RemoteFreqMode,
     {"", 3},
     nullptr,
     {34, 3},
     ParamBit(34),
     10,
     "Изменение режима дискретного выхода на автотарировка"},
    {"signal 4", RemoteFreqMode, {"", 4}, nullptr, {34, 4}, ParamBit(34), 10, ""},
    {"averaging 200",
     RemoteAveraging,
     {"200", 0},
     nullptr,
     {14, 0, 5, 200, 0},
     ParamBit(14) | ParamBit(5),
     13,
     "Изменение типа усреднения на скользящее среднее с интервалом 200 с."},
    {"averaging 201", RemoteAveraging, {"201", 0}, "Недопустимое значение интервала усреднения", {}, 0, 0, ""},
    {"averaging text", RemoteAveraging, {"2,5", 0}, "Недопустимое значение интервала", {}, 0, 0, ""},
    {"freq full 100",
     RemoteFreqFull,
     {"100", 0},
     nullptr,
     {16, 100, 0},
     ParamBit(16),
     13,
     "Изменение частоты \"Полный Бак\" на 100"},
    {"freq full 99", RemoteFreqFull, {"99", 0}, "Недопустимое значение частотного выхода", {}, 0, 0, ""},
    {"freq empty 3000",
     RemoteFreqEmpty,
     {"3000", 0},
     nullptr,
     {17, 0xB8, 0x0B},
     ParamBit(17),
     13,
     "Изменение частоты \"Пустой Бак\" на 3000"},
    {"freq empty 3001", RemoteFreqEmpty, {"3001", 0}, "Недопустимое значение частотного выхода", {}, 0, 0, ""},
    {"address 7", RemoteAddress, {"7", 0}, nullptr, {0, 7}, ParamBit(0), 10, "Изменение адреса на 7"},
    {"address 255", RemoteAddress, {"255", 0}, "Адрес должен быть в диапазоне от 0 до 254", {}, 0, 0, ""},
    {"address empty", RemoteAddress, {"", 0}, "Некорректное значение адреса", {}, 0, 0, ""},
};

TEST(ComposeRemoteCommand, CatalogueRowsCheckAndBuild) {
  for (const TComposeCase& c : ComposeCases) {
    SCOPED_TRACE(c.name);
    const TRemoteCommand command = ComposeRemoteCommand(c.setting, {c.input.text, c.input.index}, DefaultPassword);
    if (c.error) {
      EXPECT_FALSE(command.Composed);
      EXPECT_EQ(command.Error, c.error);
      EXPECT_TRUE(command.Data.empty());
      continue;
    }
    ASSERT_TRUE(command.Composed) << command.Error;
    EXPECT_EQ(command.SubCommand, CMD_WRITE_PARAMS);
    EXPECT_EQ(command.Data, c.data);
    EXPECT_EQ(command.Settings.Mask, c.mask);
    EXPECT_EQ(command.ReplyLength, c.replyLength);
    EXPECT_EQ(command.Description, c.description);
    EXPECT_FALSE(command.UsesDefaultPassword);
  }
}

// The settings part is what a reply is checked against later: the sensor echoing the data it was sent must
// confirm every bit of the mask.
TEST(ComposeRemoteCommand, SettingsPartMatchesTheDataItSends) {
  for (const TComposeCase& c : ComposeCases) {
    if (c.error) continue;
    SCOPED_TRACE(c.name);
    // Non-const because CheckWriteEcho works on the settings part; a mask of zero afterwards means
    // the echoed data confirmed every requested bit.
    TRemoteCommand command = ComposeRemoteCommand(c.setting, {c.input.text, c.input.index}, DefaultPassword);
    EXPECT_TRUE(CheckWriteEcho(command.Data.data(), command.Data.size(), command.Settings, nullptr));
    EXPECT_EQ(command.Settings.Mask, 0u);
  }
}

TEST(ComposeRemoteCommand, ReadSettingsAsksForTheFixedIdsWithTheDefaultPassword) {
  // The control text and index play no part for this setting.
  const TRemoteCommand command = ComposeRemoteCommand(RemoteReadSettings, {"ignored", 3}, DefaultPassword);
  ASSERT_TRUE(command.Composed);
  EXPECT_EQ(command.SubCommand, CMD_READ_PARAMS);
  // Eighteen fixed ids in a fixed order, answered by an 84-byte reply.
  EXPECT_EQ(command.Data, (Bytes{12, 13, 21, 11, 1, 3, 4, 5, 6, 14, 16, 17, 26, 34, 35, 8, 9, 23}));
  EXPECT_EQ(command.Settings.Mask, 0u);
  EXPECT_EQ(command.ReplyLength, 84);
  EXPECT_TRUE(command.UsesDefaultPassword);
  EXPECT_EQ(command.Description, "Чтение настроек");
}

// The default password is a setting; the Bluetooth password check follows it.
TEST(ComposeRemoteCommand, BtPasswordRefusesTheConfiguredDefault) {
  // The same text is refused when it equals the configured default and accepted when the default
  // differs.
  EXPECT_EQ(ComposeRemoteCommand(RemoteBtPassword, {"secret12", 0}, "secret12").Error, "Недопустимый пароль");
  EXPECT_TRUE(ComposeRemoteCommand(RemoteBtPassword, {"rudobexa", 0}, "secret12").Composed);
}

}  // namespace
