// The status word and capability bits, with words worked out by hand.

#include "SensorStatus.h"

#include <gtest/gtest.h>

TEST(SensorStatus, statusWord_namesEachBitAndByte) {
  // 0x3B: boot loader, taring, not table ready, paused, stable (bits 4 and 5); error 7; CPU 0x32 = 50 %.
  const TStatusWord word = DecodeStatusWord(0x3207003Bu);
  EXPECT_TRUE(word.BootLoader);
  EXPECT_TRUE(word.Taring);
  EXPECT_FALSE(word.TableReady);
  EXPECT_TRUE(word.Paused);
  EXPECT_TRUE(word.Stable);
  EXPECT_EQ(word.ErrorCode, 7u);
  EXPECT_EQ(word.CpuLoad, 50u);

  // Table ready alone, and one stability bit is enough.
  const TStatusWord other = DecodeStatusWord(0x00000014u);
  EXPECT_FALSE(other.BootLoader || other.Taring || other.Paused);
  EXPECT_TRUE(other.TableReady);
  EXPECT_TRUE(other.Stable);
  EXPECT_EQ(other.ErrorCode, 0u);
  EXPECT_EQ(other.CpuLoad, 0u);
}

TEST(SensorStatus, capabilities_nameEachBit) {
  // 0x651: Bluetooth (0), probe code 4 (bits 2-4), 5 V analog (6), temperature (9), dry/wet (10); bit 8 clear,
  // so the inclinometer is there.
  const TCapabilitySet caps = DecodeCapabilities(0x651u);
  EXPECT_TRUE(caps.Bluetooth);
  EXPECT_EQ(caps.ProbeLength, 4u);
  EXPECT_TRUE(caps.AnalogOutput);
  EXPECT_EQ(caps.AnalogRange, CapAnalog5V);
  EXPECT_TRUE(caps.Inclinometer);
  EXPECT_TRUE(caps.Temperature);
  EXPECT_TRUE(caps.DryWet);

  const TCapabilitySet bare = DecodeCapabilities(0x100u);
  EXPECT_FALSE(bare.Bluetooth || bare.AnalogOutput || bare.Inclinometer || bare.Temperature || bare.DryWet);
  EXPECT_EQ(bare.AnalogRange, 0u);
  EXPECT_EQ(bare.ProbeLength, 0u);
}
