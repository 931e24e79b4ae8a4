#include "AutoTareSettingsRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

TEST(AutoTareSettingsRecord, settingsBlock_layoutAndRoundTrip) {
  TAutoTareSettings settings;
  settings.TankLitres = 10;
  settings.PulsesPerLitre = 123.456;  // hundredths truncated: 12345
  settings.Intervals = 4;
  settings.FixSeconds = 1;
  settings.Deviation = 2;
  settings.BarrelLitres = 200;
  const TAutoTareSettingsBlock block = BuildAutoTareSettings(settings);
  const std::uint8_t expected[AutoTareSettingsBytes] = {1, 10, 0, 0, 0,   0x39, 0x30, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,
                                                        2, 0,  0, 0, 200, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(block.begin(), block.end(), std::begin(expected)));
  const TAutoTareSettings back = ParseAutoTareSettings(block);
  EXPECT_EQ(back.TankLitres, 10u);
  EXPECT_DOUBLE_EQ(back.PulsesPerLitre, 123.45);
  EXPECT_EQ(back.Intervals, 4u);
  EXPECT_EQ(back.BarrelLitres, 200u);

  // Nonsense from a dialog must not wrap around into a huge calibration.
  settings.PulsesPerLitre = -5;
  EXPECT_EQ(ParseAutoTareSettings(BuildAutoTareSettings(settings)).PulsesPerLitre, 0);
}

// A block as a sensor reports it: its own marker, every byte of every field in use, a tail that is not zero.
TEST(AutoTareSettingsRecord, sensorBlock_everyFieldLittleEndianAtItsOffset) {
  const TAutoTareSettingsBlock block = {
      0x07,                    // marker: not read
      0x10, 0x27, 0x00, 0x00,  // tank 10000 l
      0x78, 0x56, 0x34, 0x12,  // pulses per litre x 100: 0x12345678
      0x1E, 0x00, 0x00, 0x00,  // 30 intervals
      0x04, 0x03, 0x02, 0x01,  // fixing period 0x01020304 s
      0xD0, 0xC0, 0xB0, 0xA0,  // deviation 0xA0B0C0D0: unsigned, no sign
      0x01, 0x00, 0x00, 0x80,  // barrel 0x80000001 l
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
  };
  const TAutoTareSettings settings = ParseAutoTareSettings(block);
  EXPECT_EQ(settings.TankLitres, 10000u);
  EXPECT_DOUBLE_EQ(settings.PulsesPerLitre, 0x12345678 / 100.0);
  EXPECT_EQ(settings.Intervals, 30u);
  EXPECT_EQ(settings.FixSeconds, 0x01020304u);
  EXPECT_EQ(settings.Deviation, 0xA0B0C0D0u);
  EXPECT_EQ(settings.BarrelLitres, 0x80000001u);
}

}  // namespace
