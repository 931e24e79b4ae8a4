/*
 * Checks the simulator's frame codec and parameter records against the configurator's own builder,
 * decoder and reply check. Requests made by BuildRequest must come back whole from ParseRequest,
 * replies made by BuildReply must pass CheckReply, and records appended per table id must decode
 * through DecodeParams to the same values. DistinctValues and ExpectSameValues work as a pair: the
 * first gives each decoded field a value different from its neighbours, the second compares every
 * field by name, so a record written at the wrong offset or width shows as a mismatch. Damaged
 * frames, ids outside the table and oversized reply data must be refused or cut.
 */
#include "SimFrameCodec.h"
#include "SimParamRecords.h"
#include "TSimSensor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// Allocates FrameBufferBytes, lets BuildRequest fill it, then trims the vector to the length
// BuildRequest returns.
TBytes Request(int linkKind, std::uint8_t address, std::uint8_t command, const TBytes& data,
               const TPassword& password) {
  TBytes frame(FrameBufferBytes);
  frame.resize(BuildRequest(frame, linkKind, address, password, command, data, 12345));
  return frame;
}

// Every field the decoder fills, set to a distinct value inside its range check.
paramDUT DistinctValues() {
  // No two fields share a value, so a record read from a neighbour's bytes yields a wrong value
  // instead of an equal one.
  paramDUT v;
  v.Address = 17;
  v.Protocol = 1;
  v.BaudRate = 57600;
  v.FullTank = 0x01020304;
  v.EmptyTank = 0x0A0B0C0D;
  v.AverageTime = 150;
  v.Temperature = -24;
  v.PrimaryData = 0xDEADBEEF;
  v.Level = 0xBEEF;
  v.HardwareType = 40001;
  v.FirmwareText = "PEMU-1.55";
  v.SerialNumber = 7654321;
  v.Status = 0x0F830015;
  v.AverageType = 1;
  v.Param15 = {0x1111, 0x2222, 0x3333};
  v.FreqFull = 3000;
  v.FreqEmpty = 100;
  // Non-ASCII text in the password and Bluetooth name checks that texts survive the conversion to
  // record bytes and back.
  v.Password = "Пароль12";
  v.Param20 = 0x55667788;
  v.Capabilities = 0x5C1;
  v.LevelRaw = 123456;
  v.Bluetooth = 1;
  v.ThermoComp = 1;
  v.InclValues = {-300, 0, 299};
  v.OutputFormat = 2;
  v.PulseCount = 999999;
  v.Roll = -45;
  v.Pitch = 30;
  v.OutputValue = 456;
  v.FreqMode = 3;
  v.OutputRange = 1;
  // Fills the settings with 1, 2, 3 and so on by index, so a shifted byte shows up.
  for (std::size_t i = 0; i < v.AutoTareSettings.size(); ++i)
    v.AutoTareSettings[i] = static_cast<std::uint8_t>(i + 1);
  v.AutoTarePoints = 12;
  v.PumpOn = true;
  v.FlowValue = 4321;
  v.AnalogFull = 10000;
  v.AnalogEmpty = 0;
  v.AutoIssueMode = 2;
  v.AutoIssueInterval = 0x00ABCDEF;
  v.DryTank = 1000;
  v.WetTank = 2000;
  v.BtIdent = "BT-ИД01";
  v.DryWetValue = 77;
  v.LevelFull = 4095;
  v.LevelEmpty = 7;
  v.Pin = "1234";
  v.PinEnabled = true;
  v.OldFormat = true;
  return v;
}

// Compares field by field instead of whole structs so gtest names the field that differs; Present
// is checked by the caller.
void ExpectSameValues(const paramDUT& a, const paramDUT& b) {
  EXPECT_EQ(a.Address, b.Address);
  EXPECT_EQ(a.Protocol, b.Protocol);
  EXPECT_EQ(a.BaudRate, b.BaudRate);
  EXPECT_EQ(a.FullTank, b.FullTank);
  EXPECT_EQ(a.EmptyTank, b.EmptyTank);
  EXPECT_EQ(a.AverageTime, b.AverageTime);
  EXPECT_EQ(a.Temperature, b.Temperature);
  EXPECT_EQ(a.PrimaryData, b.PrimaryData);
  EXPECT_EQ(a.Level, b.Level);
  EXPECT_EQ(a.HardwareType, b.HardwareType);
  EXPECT_EQ(a.FirmwareText, b.FirmwareText);
  EXPECT_EQ(a.SerialNumber, b.SerialNumber);
  EXPECT_EQ(a.Status, b.Status);
  EXPECT_EQ(a.AverageType, b.AverageType);
  EXPECT_EQ(a.Param15, b.Param15);
  EXPECT_EQ(a.FreqFull, b.FreqFull);
  EXPECT_EQ(a.FreqEmpty, b.FreqEmpty);
  EXPECT_EQ(a.Password, b.Password);
  EXPECT_EQ(a.Param20, b.Param20);
  EXPECT_EQ(a.Capabilities, b.Capabilities);
  EXPECT_EQ(a.LevelRaw, b.LevelRaw);
  EXPECT_EQ(a.Bluetooth, b.Bluetooth);
  EXPECT_EQ(a.ThermoComp, b.ThermoComp);
  EXPECT_EQ(a.InclValues, b.InclValues);
  EXPECT_EQ(a.OutputFormat, b.OutputFormat);
  EXPECT_EQ(a.PulseCount, b.PulseCount);
  EXPECT_EQ(a.Roll, b.Roll);
  EXPECT_EQ(a.Pitch, b.Pitch);
  EXPECT_EQ(a.OutputValue, b.OutputValue);
  EXPECT_EQ(a.FreqMode, b.FreqMode);
  EXPECT_EQ(a.OutputRange, b.OutputRange);
  EXPECT_EQ(a.AutoTareSettings, b.AutoTareSettings);
  EXPECT_EQ(a.AutoTarePoints, b.AutoTarePoints);
  EXPECT_EQ(a.PumpOn, b.PumpOn);
  EXPECT_EQ(a.FlowValue, b.FlowValue);
  EXPECT_EQ(a.AnalogFull, b.AnalogFull);
  EXPECT_EQ(a.AnalogEmpty, b.AnalogEmpty);
  EXPECT_EQ(a.AutoIssueMode, b.AutoIssueMode);
  EXPECT_EQ(a.AutoIssueInterval, b.AutoIssueInterval);
  EXPECT_EQ(a.DryTank, b.DryTank);
  EXPECT_EQ(a.WetTank, b.WetTank);
  EXPECT_EQ(a.BtIdent, b.BtIdent);
  EXPECT_EQ(a.DryWetValue, b.DryWetValue);
  EXPECT_EQ(a.LevelFull, b.LevelFull);
  EXPECT_EQ(a.LevelEmpty, b.LevelEmpty);
  EXPECT_EQ(a.Pin, b.Pin);
  EXPECT_EQ(a.PinEnabled, b.PinEnabled);
  EXPECT_EQ(a.OldFormat, b.OldFormat);
}

TEST(SimParamRecords, EveryTableIdRoundTripsThroughTheConfiguratorsDecoder) {
  const paramDUT sent = DistinctValues();
  TBytes records;
  std::uint64_t expectedPresent = 0;
  // Ids the table lacks must append nothing and report length 0; known ids must append exactly
  // ParamRecordLength bytes.
  for (unsigned id = 0; id < ParamIdCount; ++id) {
    const std::size_t before = records.size();
    const bool known = AppendParamRecord(records, static_cast<std::uint8_t>(id), sent);
    EXPECT_EQ(known, ParamRecordLength(static_cast<std::uint8_t>(id)) != 0) << "id " << id;
    EXPECT_EQ(records.size() - before, ParamRecordLength(static_cast<std::uint8_t>(id))) << "id " << id;
    // Builds the presence mask the decoder should report, one ParamBit per known id.
    if (known) expectedPresent |= ParamBit(id);
  }
  paramDUT received;
  // All records share one buffer, so the decoder must find each record's end from its id and
  // length.
  DecodeParams(records.data(), records.size(), received);
  EXPECT_EQ(received.Present, expectedPresent);
  ExpectSameValues(received, sent);
}

TEST(SimParamRecords, IdsOutsideTheTableAppendNothing) {
  // The buffer starts with one byte so the test also shows that refused ids leave existing bytes
  // untouched.
  TBytes records = {0xAA};
  for (std::uint8_t id : {6, 19, 27, 28, 33, 49, 255}) {
    EXPECT_FALSE(AppendParamRecord(records, id, DistinctValues())) << int(id);
  }
  EXPECT_EQ(records, TBytes{0xAA});
}

TEST(SimParamRecords, TextsAreCutToTheirFieldAndPasswordIsItsEightBytes) {
  paramDUT values;
  values.FirmwareText = "PEMU-1.55-and-far-too-long";
  values.Password = "пароль";  // 6 characters, zero-padded
  TBytes records;
  // Ids 11 and 18 carry the firmware text and the password, as the decoded fields checked below
  // show.
  AppendParamRecord(records, 11, values);
  AppendParamRecord(records, 18, values);
  paramDUT decoded;
  DecodeParams(records.data(), records.size(), decoded);
  // Firmware text is cut to 16 bytes: "PEMU-1.55-and-fa" is the first 16 characters of the long
  // text.
  EXPECT_EQ(decoded.FirmwareText, "PEMU-1.55-and-fa");
  EXPECT_EQ(decoded.Password, "пароль");
  // PasswordField gives the eight-byte form; the six Cyrillic letters take one byte each, so bytes
  // 6 and 7 are zero padding.
  const TPassword field = PasswordField(values);
  EXPECT_EQ(field[5], 0xFC);  // "ь" in Windows-1251
  EXPECT_EQ(field[6], 0);
  EXPECT_EQ(field[7], 0);
}

TEST(SimFrameCodec, RequestsBuiltByTheConfiguratorParseBack) {
  struct TCase {
    const char* Name;
    int LinkKind;
    std::uint8_t Command;
    TBytes Data;
  };
  // Covers both link kinds, commands with and without a password, and empty and non-empty data.
  const TCase cases[] = {
      {"serial search", LinkSerial, CMD_SEARCH, {}},
      {"serial 251", LinkSerial, CMD_READ_PARAMS, {8, 9, 13}},
      {"serial 245 with password", LinkSerial, CMD_READ_PARAMS_PW, {18}},
      {"BLE 251", LinkBle, CMD_READ_PARAMS, {10, 11}},
      {"BLE 244 with password", LinkBle, CMD_WRITE_PARAMS, {0, 7}},
  };
  const TPassword password = {'r', 'u', 'd', 'o', 'b', 'e', 'x', 'a'};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<TSimRequest> request =
        ParseRequest(Request(c.LinkKind, 42, c.Command, c.Data, password), c.LinkKind);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->LinkKind, c.LinkKind);
    // Only the serial layout carries the address; a BLE request built with 42 parses back with
    // address 0.
    EXPECT_EQ(request->Address, c.LinkKind == LinkSerial ? 42 : 0);
    EXPECT_EQ(request->Command, c.Command);
    EXPECT_EQ(request->Data, c.Data);
    // The password comes back only for commands CommandCarriesPassword accepts; for the rest a
    // default TPassword is expected.
    EXPECT_EQ(request->Password, CommandCarriesPassword(c.Command) ? password : TPassword{});
  }
}

TEST(SimFrameCodec, DamagedRequestsAreRefused) {
  // Each damaged frame changes one thing in a copy of this good one.
  const TBytes good = Request(LinkSerial, 7, CMD_READ_PARAMS, {8, 9}, {});
  struct TCase {
    const char* Name;
    TBytes Frame;
  };
  TBytes badCrc = good;
  // Flips the lowest bit of the last byte, the CRC, so the checksum no longer matches.
  badCrc[good.size() - 1] = static_cast<std::uint8_t>(good[good.size() - 1] ^ 0x01);
  TBytes wrongType = good;
  wrongType[2] = RemoteRequestType;
  // The CRC is recomputed so only the type byte, not the checksum, causes the refusal.
  wrongType.back() = Crc8(wrongType.data(), wrongType.size() - 1);
  TBytes longerThanAnnounced = good;
  // Inserts a byte before the CRC and recomputes it, so the frame is valid except that it runs
  // past its length field.
  longerThanAnnounced.insert(longerThanAnnounced.end() - 1, 0x00);
  longerThanAnnounced.back() = Crc8(longerThanAnnounced.data(), longerThanAnnounced.size() - 1);
  const TCase cases[] = {
      {"bad CRC", badCrc},
      {"remote type byte", wrongType},
      {"more bytes than the length field", longerThanAnnounced},
      {"cut short", TBytes(good.begin(), good.end() - 1)},
      {"empty", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(ParseRequest(c.Frame, LinkSerial));
  }
}

TEST(SimFrameCodec, HeaderLengthOnlyForPlausibleRequestHeaders) {
  // The fourth and fifth bytes give the announced length: 0x11 then 0x00 yield 17, which is
  // accepted; 0x0A yields 10, below any request, and 0x01 then 0x10 yield a length above the
  // client's buffer.
  EXPECT_EQ(SerialRequestLength(TBytes{0x31, 7, 0x82, 0x11, 0x00}), 17u);
  EXPECT_EQ(SerialRequestLength(TBytes{0x31, 7, 0x82, 0x0A, 0x00}), 0u);  // shorter than any request
  EXPECT_EQ(SerialRequestLength(TBytes{0x31, 7, 0x82, 0x01, 0x10}), 0u);  // longer than the client's buffer
  // A different first or third byte, or a header shorter than five bytes, also gives 0.
  EXPECT_EQ(SerialRequestLength(TBytes{0x3E, 7, 0x82, 0x11, 0x00}), 0u);
  EXPECT_EQ(SerialRequestLength(TBytes{0x31, 7, 0x92, 0x11, 0x00}), 0u);
  EXPECT_EQ(SerialRequestLength(TBytes{0x31, 7, 0x82, 0x11}), 0u);
}

TEST(SimFrameCodec, RepliesPassTheConfiguratorsCheckInBothLayouts) {
  const TBytes data = {13, 1, 0, 0, 0};
  for (int linkKind : {LinkSerial, LinkBle}) {
    SCOPED_TRACE(linkKind);
    TSimRequest request;
    request.LinkKind = linkKind;
    request.Command = CMD_READ_PARAMS;
    TSimReply reply = BuildReply(request, 9, data);
    std::uint8_t command = 0;
    // CheckReply is given the same address, 9, that built the reply and must return the data
    // length, 5.
    ASSERT_EQ(CheckReply(linkKind, reply.Bytes, 9, 0, command), static_cast<int>(data.size()));
    EXPECT_EQ(command, CMD_READ_PARAMS);
    // After the check the payload sits at the start of reply.Bytes, which is why its first five
    // bytes equal data.
    EXPECT_EQ(TBytes(reply.Bytes.begin(), reply.Bytes.begin() + 5), data);
  }
}

TEST(SimFrameCodec, OversizedReplyDataIsCutToTheClientsBuffer) {
  TSimRequest request;
  request.Command = CMD_READ_PARAMS;
  // 5000 bytes is more than the buffer holds, so the reply is cut to exactly FrameBufferBytes.
  const TSimReply reply = BuildReply(request, 1, TBytes(5000, 0x11));
  EXPECT_EQ(reply.Bytes.size(), FrameBufferBytes);
  std::uint8_t command = 0;
  // reply is const, so CheckReply works on a copy; the data left after cutting is
  // SimMaxReplyDataBytes long.
  TBytes copy = reply.Bytes;
  EXPECT_EQ(CheckReply(LinkSerial, copy, 1, 0, command), static_cast<int>(SimMaxReplyDataBytes));
}

TEST(SimFrameCodec, SearchAnswerIsStartAddressFdAndChecksum) {
  const TSimReply answer = BuildSearchAnswer(7);
  const TBytes head = {0x3E, 0x07, 0xFD};
  // The search answer has a fixed size: three header bytes followed by a CRC8 over them.
  ASSERT_EQ(answer.Bytes.size(), SearchAnswerBytes);
  EXPECT_EQ(TBytes(answer.Bytes.begin(), answer.Bytes.begin() + 3), head);
  EXPECT_EQ(answer.Bytes[3], Crc8(head.data(), head.size()));
}

}  // namespace
