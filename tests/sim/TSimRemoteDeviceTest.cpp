// A remote device running "S485=" lines on its bus of simulated sensors, read back the way the configurator reads
// the replies.

#include "TSimRemoteDevice.h"

#include "PasswordCodec.h"
#include "RemoteFrame.h"
#include "RemoteReply.h"

#include <gtest/gtest.h>

namespace {

// The line the command window composes for `setting`, addressed to `address` at `speed`.
std::string LineFor(TRemoteSetting setting, const TRemoteInput& input, std::uint8_t address = 1,
                    std::string_view speed = "19200", std::string_view password = DefaultSensorPasswordText) {
  // Always composed with the default password; the `password` argument only reaches the frame when
  // the command does not use the default one.
  const TRemoteCommand command = ComposeRemoteCommand(setting, input, DefaultSensorPasswordText);
  EXPECT_TRUE(command.Composed);
  return BuildRemoteFrame(address, speed, command.ReplyLength, command.SubCommand,
                          command.UsesDefaultPassword ? DefaultSensorPasswordText : password, command.Data);
}

TEST(TSimRemoteDevice, ReadLine_repliesWithTheSensorsSettings) {
  // Sensors at addresses 1 and 7 sit on one bus; the request goes to 7.
  TSimRemoteDevice device({1, 7});
  const std::optional<std::string> reply = device.RunLine(LineFor(RemoteReadSettings, {}, 7));
  ASSERT_TRUE(reply);
  ParamDUTWrite settings{};
  paramDUT params;
  // InterpretReply gives the configurator's success text for a settings read.
  EXPECT_EQ(InterpretReply(*reply, settings, params).Text, "Настройки считаны");
  // Comparing against the sensor's own serial number shows the decoded parameters came from sensor
  // 7.
  EXPECT_EQ(params.SerialNumber, device.FindSensor(7)->SerialNumber());
}

TEST(TSimRemoteDevice, WriteLine_isConfirmedAndChangesTheSensor) {
  TSimRemoteDevice device({1});
  const TRemoteCommand command = ComposeRemoteCommand(RemoteFullTank, {.Text = "12345"}, DefaultSensorPasswordText);
  const std::optional<std::string> reply = device.RunLine(
      BuildRemoteFrame(1, "19200", command.ReplyLength, command.SubCommand, DefaultSensorPasswordText, command.Data));
  ASSERT_TRUE(reply);
  // The composed settings are passed in, so InterpretReply can match the reply against what was
  // written.
  ParamDUTWrite settings = command.Settings;
  paramDUT params;
  EXPECT_EQ(InterpretReply(*reply, settings, params).Kind, RemoteReplyWriteConfirmed);
  // FullTank on the simulated sensor now holds the written 12345.
  EXPECT_EQ(device.FindSensor(1)->Values().FullTank, 12345u);
}

TEST(TSimRemoteDevice, RequestNoSensorHears_givesAnEmptyReply) {
  TSimRemoteDevice device({1});
  std::string badCrc = LineFor(RemoteReadSettings, {});
  // Changes the character just before the closing ';': a '0' becomes '1' and anything else becomes
  // '0', so it always differs.
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  const struct {
    const char* Name;
    std::string Line;
  } cases[] = {
      {"no sensor at the address", LineFor(RemoteReadSettings, {}, 9)},
      {"another speed", LineFor(RemoteReadSettings, {}, 1, "9600")},
      {"checksum wrong", badCrc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // "S485=0:" is the well-formed reply for a line that parsed but that no sensor answered.
    EXPECT_EQ(device.RunLine(c.Line), "S485=0:");
  }
}

TEST(TSimRemoteDevice, WriteWithAWrongPassword_isRefusedAndChangesNothing) {
  TSimRemoteDevice device({1});
  const TRemoteCommand command = ComposeRemoteCommand(RemoteFullTank, {.Text = "1"}, DefaultSensorPasswordText);
  const std::optional<std::string> reply =
      device.RunLine(LineFor(RemoteFullTank, {.Text = "1"}, 1, "19200", "wrongpwd"));
  ASSERT_TRUE(reply);
  ParamDUTWrite settings = command.Settings;
  paramDUT params;
  EXPECT_EQ(InterpretReply(*reply, settings, params).Kind, RemoteReplyWriteFailed);
  // The sensor's FullTank was never 1 before, so any change would show.
  EXPECT_NE(device.FindSensor(1)->Values().FullTank, 1u);
}

TEST(TSimRemoteDevice, LineItCannotParse_givesNothing) {
  TSimRemoteDevice device({1});
  const std::string good = LineFor(RemoteReadSettings, {});
  const struct {
    const char* Name;
    std::string Line;
  } cases[] = {
      {"not S485", "AT+RESET;"},
      {"no semicolon", good.substr(0, good.size() - 1)},
      {"a field missing", "S485=37:84:19200:" + good.substr(good.rfind(':') + 1)},
      {"length not the hex bytes", "S485=36" + good.substr(good.find(':'))},
      {"odd hex", good.substr(0, good.size() - 2) + ";"},
      {"not hex", good.substr(0, good.size() - 3) + "G0;"},
      {"speed not a number", "S485=37:84:300:fast:" + good.substr(good.rfind(':') + 1)},
  };
  // Each case breaks one part of the line; RunLine returns nothing at all, as opposed to the empty
  // "S485=0:" reply for a line that parsed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(device.RunLine(c.Line), std::nullopt);
  }
}

}  // namespace
