/*
 * Checks WrittenSettingsFromCommandLine, which reads a remote write line back into the settings it
 * writes. The first test composes each write setting and frames it as a line. It expects the parse
 * to give the same Mask and the same write-list records. The second test feeds in reads, reply
 * lines and damaged lines and expects each to be refused.
 */
#include "RemoteFrame.h"

#include "FrameCodec.h"
#include "SettingsWrite.h"
#include "paramDUT.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The records a settings part writes, in the write list's order: two parts are equal when these and the Mask are.
std::vector<std::uint8_t> Records(const ParamDUTWrite& settings) {
  // BuildWriteList fills the buffer and returns how many bytes it used, and only those bytes are
  // compared.
  std::array<std::uint8_t, MaxWriteListBytes> list{};
  const std::size_t count = BuildWriteList(settings, list);
  return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::string LineFor(const TRemoteCommand& command) {
  // Address, speed, serial and timing are fixed, so only the command differs between lines.
  return BuildRemoteFrame(7, "19200", command.ReplyLength, command.SubCommand, "12345678", command.Data, 1000);
}

TEST(WrittenSettingsFromCommandLine, GivesBackWhatEveryWriteComposerWrote) {
  struct Case {
    TRemoteSetting setting;
    TRemoteInput input;
  };
  // One case per write setting, covering choice inputs given by index and text inputs, including a
  // non-ASCII Bluetooth password.
  const Case cases[] = {
      {RemoteProtocol, {"", 1}},      {RemoteBaudRate, {"57600", -1}},      {RemoteEmptyTank, {"1200", -1}},
      {RemoteOutputFormat, {"", 2}},  {RemoteBtPassword, {"пароль12", -1}}, {RemoteBluetooth, {"", 1}},
      {RemoteFreqMode, {"", 3}},      {RemoteFullTank, {"750000", -1}},     {RemoteAveraging, {"200", -1}},
      {RemoteFreqFull, {"3000", -1}}, {RemoteFreqEmpty, {"100", -1}},       {RemoteAddress, {"254", -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.setting));
    const TRemoteCommand command = ComposeRemoteCommand(c.setting, c.input, "rudobexa");
    ASSERT_TRUE(command.Composed);
    const std::optional<ParamDUTWrite> written = WrittenSettingsFromCommandLine(LineFor(command));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->Mask, command.Settings.Mask);
    EXPECT_EQ(Records(*written), Records(command.Settings));
  }
}

TEST(WrittenSettingsFromCommandLine, RefusesReadsOtherLinesAndDamagedFrames) {
  const TRemoteCommand address = ComposeRemoteCommand(RemoteAddress, {"5", -1}, "rudobexa");
  const std::string good = LineFor(address);
  const std::string read = LineFor(ComposeRemoteCommand(RemoteReadSettings, {}, "rudobexa"));
  // The hex frame starts right after the last colon.
  const std::size_t hexAt = good.rfind(':') + 1;
  std::string badCrc = good;
  // The second-last character is the last hex digit, which belongs to the checksum byte before
  // ';'. Switching it between '0' and '1' always changes the checksum.
  badCrc[badCrc.size() - 2] = badCrc[badCrc.size() - 2] == '0' ? '1' : '0';
  std::string lowerHex = good;
  for (std::size_t i = hexAt; i < lowerHex.size(); ++i) lowerHex[i] = static_cast<char>(std::tolower(lowerHex[i]));
  // A well-formed write line around the given records.
  const auto lineOf = [](const std::vector<std::uint8_t>& data) {
    // Builds a correct frame and line around hand-made records, so only the records can make the
    // parse fail.
    const std::vector<std::uint8_t> frame = BuildRemoteRequest(7, CMD_WRITE_PARAMS, "12345678", data, 0);
    return FormatRemoteCommandLine(frame.size(), 10, "19200", EncodeHex(frame));
  };

  struct Case {
    const char* name;
    std::string line;
    bool accepted;
  };
  const Case cases[] = {
      {"the write itself", good, true},
      {"lower-case hex", lowerHex, true},
      {"a read", read, false},
      {"a reply line", "S485=10:3E0500", false},
      {"other prefix", "S486" + good.substr(4), false},
      {"no closing ';'", good.substr(0, good.size() - 1), false},
      {"hex cut short", good.substr(0, good.size() - 3) + ";", false},
      // 2^63 + 2 doubles to 4 in 64 bits: must not pass as the two bytes of "0000"
      {"length that wraps when doubled", "S485=9223372036854775810:10:300:19200:0000;", false},
      {"checksum off", badCrc, false},
      {"not hex", good.substr(0, hexAt) + std::string(good.size() - hexAt - 1, 'G') + ";", false},
      {"unknown record id", lineOf({6, 1}), false},  // 6 is outside the record table
      {"record cut short", lineOf({2, 1}), false},   // id 2 carries four value bytes, one is there
      {"no records", lineOf({}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WrittenSettingsFromCommandLine(c.line).has_value(), c.accepted);
  }
}

}  // namespace
