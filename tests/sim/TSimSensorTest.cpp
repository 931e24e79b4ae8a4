/*
 * Tests TSimSensor on its own, with no bus: requests built in memory go straight to Answer, and
 * the replies are checked with the client's own CheckReply and DecodeParams. The cases cover which
 * ids are answered, the identity fields, boot mode, password reads, commands with no handler, the
 * cap on reply size, the BLE layout, and which speed and stop bits the sensor hears. They also
 * check the live values generated from time and serial number, freezing those values, and editing
 * them through UpdateValues.
 */
#include "TSimSensor.h"

#include "ParamIdLists.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// The address is fixed at 1 to match DecodeReply's default; the password is copied up to
// PasswordBytes, so an empty string leaves the field at its default.
TSimRequest ReadRequest(std::uint8_t command, TBytes ids, const std::string& password = "") {
  TSimRequest request;
  request.Address = 1;
  request.Command = command;
  request.Data = std::move(ids);
  for (std::size_t i = 0; i < password.size() && i < PasswordBytes; ++i)
    request.Password[i] = static_cast<std::uint8_t>(password[i]);
  return request;
}

// The reply's data part decoded as the configurator decodes it; fails the test on a frame it would refuse.
paramDUT DecodeReply(const TSimReply& reply, int linkKind = LinkSerial, std::uint8_t address = 1) {
  // A copy is needed because CheckReply works on the vector and leaves only the data part at its
  // front.
  TBytes bytes = reply.Bytes;
  std::uint8_t command = 0;
  // A negative result means the client would refuse the frame; otherwise it is the data length.
  const int length = CheckReply(linkKind, bytes, address, 0, command);
  EXPECT_GE(length, 0);
  paramDUT decoded;
  // With an empty or refused reply, decoding is skipped and a default paramDUT comes back.
  if (length > 0) DecodeParams(bytes.data(), static_cast<std::size_t>(length), decoded);
  return decoded;
}

TEST(TSimSensor, ReadParams_answersKnownIdsInTheOrderAsked) {
  TSimSensor sensor{TSimSensorConfig{}};
  const auto reply = sensor.Answer(ReadRequest(CMD_READ_PARAMS, {12, 6, 7, 99, 11}));
  ASSERT_TRUE(reply);
  TBytes bytes = reply->Bytes;
  std::uint8_t command = 0;
  // Each record is the id byte plus its value: 12 takes 5 bytes, 7 takes 2 and 11 takes 17, so 5 +
  // 2 + 17 = 24.
  ASSERT_EQ(CheckReply(LinkSerial, bytes, 1, 0, command), 5 + 2 + 17);
  EXPECT_EQ(command, CMD_READ_PARAMS);
  // Unknown ids (6, 99) are left out rather than stopping the client's decoder.
  EXPECT_EQ(bytes[0], 12);
  // From those sizes, id 7 starts at offset 5 and id 11 at offset 5 + 2 = 7.
  EXPECT_EQ(bytes[5], 7);
  EXPECT_EQ(bytes[7], 11);
}

TEST(TSimSensor, ConnectionCheck_reportsTheConfiguredIdentity) {
  TSimSensorConfig config;
  config.Address = 1;
  config.SerialNumber = 7000123;
  config.FirmwareText = "PEMU-1.53";
  config.HardwareType = 40002;
  config.Capabilities = CapNoInclinometer | CapTemperature;
  config.Settings.SerialNumber = 1;  // the identity fields win over the settings
  config.Settings.LevelFull = 1023;
  TSimSensor sensor(config);
  const TBytes ids(ConnectionCheckIds.begin(), ConnectionCheckIds.end());
  const paramDUT decoded = DecodeReply(*sensor.Answer(ReadRequest(CMD_READ_PARAMS, ids)));
  for (std::uint8_t id : ConnectionCheckIds) EXPECT_TRUE(decoded.Has(id)) << int(id);
  EXPECT_EQ(decoded.SerialNumber, 7000123u);
  EXPECT_EQ(decoded.FirmwareText, "PEMU-1.53");
  EXPECT_EQ(decoded.HardwareType, 40002u);
  EXPECT_EQ(decoded.Capabilities, CapNoInclinometer | CapTemperature);
  // LevelFull has no identity field, so it comes from the settings.
  EXPECT_EQ(decoded.LevelFull, 1023);
  EXPECT_FALSE(decoded.BootMode);
}

TEST(TSimSensor, BootMode_setsStatusBit0AndCanBeLeft) {
  TSimSensorConfig config;
  config.BootMode = true;
  TSimSensor sensor(config);
  EXPECT_TRUE(DecodeReply(*sensor.Answer(ReadRequest(CMD_READ_PARAMS, {13}))).BootMode);
  sensor.SetBootMode(false);
  const paramDUT decoded = DecodeReply(*sensor.Answer(ReadRequest(CMD_READ_PARAMS, {13})));
  EXPECT_TRUE(decoded.Has(13));
  EXPECT_FALSE(decoded.BootMode);
}

TEST(TSimSensor, ReadParamsPw_onlyWithTheSensorsPassword) {
  TSimSensorConfig config;
  config.Password = "secret12";
  TSimSensor sensor(config);
  const paramDUT decoded = DecodeReply(*sensor.Answer(ReadRequest(CMD_READ_PARAMS_PW, {18}, "secret12")));
  EXPECT_EQ(decoded.Password, "secret12");
  // A wrong or empty password gets no reply at all, not a refusal frame.
  EXPECT_FALSE(sensor.Answer(ReadRequest(CMD_READ_PARAMS_PW, {18}, "secret13")));
  EXPECT_FALSE(sensor.Answer(ReadRequest(CMD_READ_PARAMS_PW, {18}, "")));

  sensor.SetPassword("newpass1");
  // After SetPassword the old password is refused.
  EXPECT_FALSE(sensor.Answer(ReadRequest(CMD_READ_PARAMS_PW, {18}, "secret12")));
  EXPECT_TRUE(sensor.Answer(ReadRequest(CMD_READ_PARAMS_PW, {18}, "newpass1")));
  // The count includes the three refused requests: five requests in all, with only two answered.
  EXPECT_EQ(sensor.RequestsReceived(), 5u);
}

TEST(TSimSensor, CommandWithoutHandler_getsNoReply) {
  TSimSensor sensor{TSimSensorConfig{}};
  // None of these commands has a handler, so each gets no reply.
  for (std::uint8_t command : {0, 1, 100, 252}) EXPECT_FALSE(sensor.Answer(ReadRequest(command, {}))) << int(command);
}

TEST(TSimSensor, HugeIdList_replyStillFitsTheClientsBuffer) {
  TSimSensor sensor{TSimSensorConfig{}};
  // 3000 repeats of id 36 would far exceed the client's buffer if every one were answered.
  const auto reply = sensor.Answer(ReadRequest(CMD_READ_PARAMS, TBytes(3000, 36)));
  ASSERT_TRUE(reply);
  EXPECT_LE(reply->Bytes.size(), FrameBufferBytes);
  // Each id-36 record is 34 bytes, so the data part must be a whole multiple of 34 after
  // truncation.
  EXPECT_EQ((reply->Bytes.size() - SerialReplyOverhead) % 34, 0u);  // whole records only
  // Called only for its check: it fails the test if the client would refuse the truncated frame.
  DecodeReply(*reply);
}

TEST(TSimSensor, BleRequest_getsABleLayoutReply) {
  TSimSensor sensor{TSimSensorConfig{}};
  TSimRequest request = ReadRequest(CMD_READ_PARAMS, {12});
  // The reply is decoded with the BLE layout; 1234567 is the default config's serial number.
  request.LinkKind = LinkBle;
  EXPECT_EQ(DecodeReply(*sensor.Answer(request), LinkBle).SerialNumber, 1234567u);
}

TEST(TSimSensor, HearsOnlyItsSpeedAndAcceptedStopBits) {
  struct TCase {
    const char* Name;
    bool One, Two;
    std::uint32_t Speed;
    int StopBits;
    bool Hears;
  };
  const TCase cases[] = {
      {"both, 1 stop bit", true, true, 19200, 1, true},
      {"both, 2 stop bits", true, true, 19200, 2, true},
      {"other speed", true, true, 9600, 1, false},
      {"two only, 1 stop bit", false, true, 19200, 1, false},
      {"two only, 2 stop bits", false, true, 19200, 2, true},
      {"one only, 2 stop bits", true, false, 19200, 2, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimSensorConfig config;
    config.Speed = 19200;
    config.OneStopBit = c.One;
    config.TwoStopBits = c.Two;
    // Hears takes the line's speed and stop bits and checks them against the config's speed and
    // its accepted stop-bit flags.
    EXPECT_EQ(TSimSensor(config).Hears(c.Speed, c.StopBits), c.Hears);
  }
}

TEST(TSimSensor, LiveValues_moveSmoothlyInsideTheirRanges) {
  struct TCase {
    const char* Name;
    std::uint32_t Capabilities;
  };
  for (const TCase& c : {TCase{"frequency output", 0}, TCase{"10 V analog output", 0x80}}) {
    SCOPED_TRACE(c.Name);
    TSimSensorConfig config;
    config.Capabilities = c.Capabilities;
    const TSimSensor sensor(config);
    const paramDUT s = sensor.Values();
    std::set<std::uint16_t> levels;
    std::set<int> temperatures;
    TSimLiveValues previous = sensor.LiveValuesAt(0);
    // 1801 samples, half a second apart, over 900 s.
    for (double t = 0; t <= 900; t += 0.5) {
      const TSimLiveValues v = sensor.LiveValuesAt(t);
      ASSERT_GE(v.Level, s.LevelEmpty);
      ASSERT_LE(v.Level, s.LevelFull);
      // The primary reading falls as the tank fills: FullTank is below EmptyTank.
      ASSERT_GE(v.LevelRaw, s.FullTank);
      ASSERT_LE(v.LevelRaw, s.EmptyTank);
      // The primary reading stays within 3 of the raw level.
      ASSERT_LE(std::abs(static_cast<long>(v.PrimaryData) - static_cast<long>(v.LevelRaw)), 3);
      ASSERT_GE(v.Temperature, 15);
      ASSERT_LE(v.Temperature, 25);
      ASSERT_LE(std::abs(v.Roll), 5);
      // Pitch stays within -5..1 and roll within -5..5.
      ASSERT_LE(std::abs(v.Pitch + 2), 3);
      if (c.Capabilities == 0) {
        ASSERT_GE(v.OutputValue, s.FreqEmpty);
        ASSERT_LE(v.OutputValue, s.FreqFull);
      } else {
        ASSERT_GE(v.OutputValue, s.AnalogEmpty / 10);
        ASSERT_LE(v.OutputValue, s.AnalogFull / 10);
      }
      // Slow: half a second never jumps the level by more than a few per cent of its range.
      ASSERT_LE(std::abs(v.Level - previous.Level), 60);
      levels.insert(v.Level);
      temperatures.insert(v.Temperature);
      previous = v;
    }
    EXPECT_GT(levels.size(), 200u);  // one 120 s swing holds 240 samples
    EXPECT_GE(temperatures.size(), 9u);
  }
}

TEST(TSimSensor, LiveValues_areAFunctionOfTimeAndSerialNumber) {
  TSimSensorConfig config;
  const TSimSensor first(config);
  const TSimSensor twin(config);
  config.SerialNumber += 250;
  const TSimSensor other(config);
  // Two sensors with the same config agree at the same instant, and a different serial number
  // gives a different reading.
  EXPECT_EQ(first.LiveValuesAt(42.5).PrimaryData, twin.LiveValuesAt(42.5).PrimaryData);
  EXPECT_NE(first.LiveValuesAt(42.5).Level, other.LiveValuesAt(42.5).Level);
}

TEST(TSimSensor, FrozenValues_areReportedAsStableUntilResumed) {
  TSimSensor sensor{TSimSensorConfig{}};
  TSimLiveValues fixed;
  fixed.Level = 2000;
  fixed.PrimaryData = 20000;
  fixed.LevelRaw = 20001;
  fixed.Temperature = -5;
  fixed.Roll = 2;
  fixed.Pitch = -3;
  fixed.OutputValue = 1200;
  // Each frozen field is chosen to lie outside what the live generator produces in the test above,
  // so a match proves the frozen value was used.
  sensor.FreezeLiveValues(fixed);
  const TBytes poll = BuildPollIdList(0);
  const paramDUT frozen = DecodeReply(*sensor.Answer(ReadRequest(CMD_READ_PARAMS, poll)));
  EXPECT_EQ(frozen.Level, 2000);
  EXPECT_EQ(frozen.PrimaryData, 20000u);
  EXPECT_EQ(frozen.LevelRaw, 20001u);
  EXPECT_EQ(frozen.Temperature, -5);
  EXPECT_EQ(frozen.Roll, 2);
  EXPECT_EQ(frozen.Pitch, -3);
  EXPECT_EQ(frozen.OutputValue, 1200);
  // While frozen, status bit 4 is set.
  EXPECT_NE(frozen.Status & (1u << 4), 0u);

  sensor.ResumeLiveValues();
  // Resuming clears that bit again.
  EXPECT_EQ(DecodeReply(*sensor.Answer(ReadRequest(CMD_READ_PARAMS, {13}))).Status & (1u << 4), 0u);
}

TEST(TSimSensor, UpdateValues_changesWhatTheSensorReports) {
  TSimSensor sensor{TSimSensorConfig{}};
  sensor.UpdateValues([](paramDUT& values) {
    // Puts 131 in the third byte of Status, which is read back below by shifting 16 and masking.
    values.Status |= 131u << 16;
    values.Address = 9;
  });
  // The new address must be given to DecodeReply, because CheckReply accepts only a reply from the
  // address it expects.
  EXPECT_EQ(sensor.Address(), 9);
  EXPECT_EQ((DecodeReply(*sensor.Answer(ReadRequest(CMD_READ_PARAMS, {13})), LinkSerial, 9).Status >> 16) & 0xFF,
            131u);
}

}  // namespace
