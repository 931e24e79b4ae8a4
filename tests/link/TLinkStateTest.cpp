/*
 * Tests TLinkState, which turns decoded parameter records into link state. Covered are the
 * firmware level taken from the firmware text, the taring flags and analog range from the status
 * and capability words, pulses per litre, the stability window, and what a lost link clears.
 * ApplyDecoded acts only on fields whose presence bit is set, so each test sets Present for the
 * ids it feeds. A fixture with a temporary folder checks how a sensor password is read from a
 * per-serial file or falls back to a default setting.
 */
#include "TLinkState.h"
#include "ContactTestHelpers.h"
#include "TTempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Marks only id 11 as present, so ApplyDecoded reads the firmware text and nothing else.
paramDUT WithFirmware(const std::string& text) {
  paramDUT params;
  params.FirmwareText = text;
  params.Present = ParamBit(11);
  return params;
}

TEST(LinkState, FirmwareLevelFollowsTheText_aTextThatDoesNotScanIsLevelZero) {
  TLinkState state;
  const TPasswordSource passwords;
  struct LevelCase {
    const char* text;
    int level;
  };
  // The level joins the major number with a two-digit minor, so "PEMU-1.53" gives 153. A missing
  // minor ("PEMU-1"), a three-digit minor ("PEMU-1.155") or text that does not match gives 0. A
  // letter after two minor digits ("1.55b") is still read as 155.
  const LevelCase cases[] = {{"PEMU-1.53", 153}, {"PEMU-2.07", 207}, {"garbage", 0}, {"PEMU-1.55b", 155},
                             {"PEMU-1", 0},      {"PEMU-1.36", 136}, {"", 0},        {"PEMU-1.155", 0}};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.text);
    // One state is reused for all cases, so the cases expecting 0 also show that a failed scan
    // overwrites the previous level.
    state.ApplyDecoded(WithFirmware(c.text), passwords);
    EXPECT_EQ(state.FirmwareLevel, c.level);
  }
}

TEST(LinkState, StatusAndCapabilitiesSetTheTaringFlagsAndAnalogRange) {
  TLinkState state;
  paramDUT params;
  params.Present = ParamBit(13) | ParamBit(21);
  params.Status = StatusAutoTareRunning | StatusAutoTareTableReady | StatusAutoTarePaused;
  // 0x40 alone gives a range of 5.0 and 0x80 alone gives 10.0. Both bits together (0xC0) give 0.0,
  // as checked below.
  params.Capabilities = 0x40 | CapNoInclinometer;
  state.ApplyDecoded(params, {});
  EXPECT_TRUE(state.AutoTareActive);
  EXPECT_TRUE(state.AutoTareTableReady);
  EXPECT_DOUBLE_EQ(state.AnalogRange(), 5.0);

  params.Status = 0;
  params.Capabilities = 0x80;
  state.ApplyDecoded(params, {});
  EXPECT_FALSE(state.AutoTareActive);
  EXPECT_FALSE(state.AutoTareTableReady);
  EXPECT_DOUBLE_EQ(state.AnalogRange(), 10.0);

  params.Capabilities = 0xC0;
  state.ApplyDecoded(params, {});
  EXPECT_DOUBLE_EQ(state.AnalogRange(), 0.0);

  // Fields without their presence bit change nothing.
  params.Present = 0;
  params.Status = StatusAutoTareRunning;
  state.ApplyDecoded(params, {});
  EXPECT_FALSE(state.AutoTareActive);
}

TEST(LinkState, PulsesPerLitreComeFromTheTaringSettingsBlock) {
  TLinkState state;
  paramDUT params;
  params.Present = ParamBit(36);
  // The value is stored low byte first in bytes 5 and 6 of the block.
  params.AutoTareSettings[5] = 0x20;  // 20000 = 200.00 pulses per litre
  params.AutoTareSettings[6] = 0x4E;
  state.ApplyDecoded(params, {});
  EXPECT_DOUBLE_EQ(state.PulsesPerLitre, 200.0);
}

TEST(LinkState, StabilityHistoryNeedsFiveCloseValues) {
  TLinkState state;
  // The empty slots count as zeros until five values are in.
  for (std::uint32_t value : {1000u, 1001u, 1002u, 1000u}) EXPECT_FALSE(state.UpdateStability(value));
  EXPECT_TRUE(state.UpdateStability(1003));  // 1000 .. 1003: spread 3
  // The second 1000 keeps the spread at 4 until its slot comes round again.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(state.UpdateStability(1004));
  // This 1004 replaces that last 1000, leaving only 1003 and 1004 in the window, a spread of 1.
  EXPECT_TRUE(state.UpdateStability(1004));
}

TEST(LinkState, HistoryIsFedOnlyBelowFirmware154) {
  TLinkState state;
  paramDUT params;
  params.Present = ParamBit(8);
  params.PrimaryData = 77;
  state.FirmwareLevel = 153;
  state.ApplyDecoded(params, {});
  // Below level 154 the primary value goes into the first history slot.
  EXPECT_EQ(state.PrimaryHistory[0], 77u);
  state.FirmwareLevel = 154;
  params.PrimaryData = 88;
  state.ApplyDecoded(params, {});
  // At level 154 the value is not added, so the next slot keeps its zero.
  EXPECT_EQ(state.PrimaryHistory[1], 0u);
}

TEST(LinkState, LostLinkClearsFlagsAndPasswordButKeepsFirmwareLevel) {
  TLinkState state;
  state.Connected = state.PasswordAccepted = state.VerifyPassword = true;
  state.AutoTareActive = state.AutoTareTableReady = state.AutoTareTableRead = true;
  state.FirmwareLevel = 155;
  state.SetCurrentPassword(PasswordOf("abcdefgh"));
  state.ClearOnLinkLost();
  EXPECT_FALSE(state.Connected || state.PasswordAccepted || state.VerifyPassword || state.AutoTareActive ||
               state.AutoTareTableReady || state.AutoTareTableRead);
  EXPECT_TRUE(state.PasswordEmpty());
  EXPECT_EQ(state.FirmwareLevel, 155);
}

// folder_ is initialised from temp_, which works only because temp_ is declared first and members
// are built in declaration order.
class PasswordStoreTest : public ::testing::Test {
 protected:
  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }
  TTempFolder temp_{"pemu-pass"};
  const std::filesystem::path folder_ = temp_.Path();
};

TEST_F(PasswordStoreTest, FileFirstThenTheDefaultSetting) {
  // Password files are named by the serial number zero-padded to seven digits: 12345 gives 0012345
  // and 42 gives 0000042.
  WriteFile("0012345.pass.txt", "abcdefgh-and-more");
  WriteFile("0000042.pass.txt", "abcde");
  struct LoadCase {
    const char* name;
    std::uint32_t serial;
    std::string defaultSetting;
    const char* expected;
  };
  // Only the first 8 bytes of a longer file are used. A file shorter than 8 bytes falls back to
  // the default setting, and a default setting that is not 8 bytes falls back to the built-in
  // "rudobexa".
  const LoadCase cases[] = {
      {"file: its first 8 bytes", 12345, "rudobexa", "abcdefgh"},
      {"file shorter than 8 bytes: default", 42, "rudobexa", "rudobexa"},
      {"no file: default setting", 7, "qwertyui", "qwertyui"},
      {"default setting not 8 bytes: built-in default", 7, "short", "rudobexa"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadSensorPassword(c.serial, {folder_, c.defaultSetting}), PasswordOf(c.expected));
  }
}

TEST_F(PasswordStoreTest, SerialNumberPicksUpAPasswordOnlyWhileNoneIsSet) {
  WriteFile("0012345.pass.txt", "abcdefgh");
  TLinkState state;
  paramDUT params;
  // Bit 12 carries the serial number, the only field decoded here.
  params.Present = ParamBit(12);
  params.SerialNumber = 12345;
  state.ApplyDecoded(params, {folder_, "rudobexa"});
  // With no password set yet, the serial number loads the file's password and flags it for
  // verification.
  EXPECT_EQ(state.CurrentPassword(), PasswordOf("abcdefgh"));
  EXPECT_TRUE(state.VerifyPassword);

  state.VerifyPassword = false;
  // Once a password is set, another serial number record leaves both the password and the verify
  // flag alone.
  state.SetCurrentPassword(PasswordOf("zzzzzzzz"));
  state.ApplyDecoded(params, {folder_, "rudobexa"});
  EXPECT_EQ(state.CurrentPassword(), PasswordOf("zzzzzzzz"));
  EXPECT_FALSE(state.VerifyPassword);
}

}  // namespace
