// The simulated pump, flow meter and point fixing on their own, with sensor time passed in.

#include "SimOptions.h"
#include "TSimAutoTare.h"
#include "TSimSensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// 10 l tank, 100 pulses per litre, 2 intervals, 1 s fixing period.
std::vector<std::uint8_t> SettingsWrite() {
  const std::uint8_t leading[] = {36, 1, 10, 0, 0, 0, 0x10, 0x27, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  // Made at its full size: growing a short vector trips a g++ 12 array-bounds false positive at -O3.
  std::vector<std::uint8_t> records(1 + AutoTareSettingsBytes, 0);
  std::copy(std::begin(leading), std::end(leading), records.begin());
  return records;
}

std::vector<std::uint8_t> StateWrite(std::uint8_t command) { return {37, command, 0, 0, 0}; }

constexpr std::uint32_t TaringBits = StatusAutoTareRunning | StatusAutoTareTableReady | StatusAutoTarePaused;

}  // namespace

TEST(SimAutoTare, run_pumpsFixesPausesAndFinishes) {
  TSimAutoTare pump({.PumpLitresPerMinute = 60, .TimeScale = 1});
  paramDUT state = DefaultSimSettings();
  const std::vector<std::uint8_t> settings = SettingsWrite();
  ASSERT_EQ(pump.ApplyWrite(settings, state, 0), settings) << "echoed as written";
  ASSERT_TRUE(pump.ApplyWrite(StateWrite(1), state, 0));

  const auto report = [&](double seconds) {
    pump.Advance(seconds, state);
    paramDUT values = state;
    pump.Overlay(values);
    return values;
  };
  paramDUT values = report(0.5);
  EXPECT_EQ(values.Status & TaringBits, StatusAutoTareRunning);
  EXPECT_FALSE(values.PumpOn) << "the empty tank settles first";
  EXPECT_EQ(values.AutoTarePoints, 0);

  values = report(2.0);  // point 0 at 1 s, then 1 s of pumping at 1 l/s
  EXPECT_EQ(values.AutoTarePoints, 1);
  EXPECT_TRUE(values.PumpOn);
  EXPECT_EQ(values.FlowValue, 20u);    // 1 l/s x 0.2 s x 100 pulses per litre
  EXPECT_EQ(values.PulseCount, 200u);  // both edges of 100 pulses
  EXPECT_EQ(values.Level, 410);        // a tenth of 0..4095

  ASSERT_TRUE(pump.ApplyWrite(StateWrite(2), state, 2.0));
  values = report(10.0);
  EXPECT_EQ(values.Status & TaringBits, StatusAutoTareRunning | StatusAutoTarePaused);
  EXPECT_FALSE(values.PumpOn);
  EXPECT_DOUBLE_EQ(pump.PumpedLitres(), 1.0) << "a paused pump pumps nothing";

  ASSERT_TRUE(pump.ApplyWrite(StateWrite(2), state, 10.0));
  values = report(15.0);  // 4 s to the 5 l target, 1 s to fix it
  EXPECT_EQ(values.AutoTarePoints, 2);
  values = report(100.0);
  EXPECT_EQ(values.Status & TaringBits, StatusAutoTareTableReady);
  EXPECT_EQ(values.AutoTarePoints, 3);
  EXPECT_EQ(values.Level, 4095);
  EXPECT_FALSE(pump.PointReply(3));
  const std::vector<std::uint8_t> last = {2, 0x10, 0x27, 0, 0, 0xFF, 0x0F, 0xD0, 0x07};  // 10.000 l, 4095, 2000 Hz
  EXPECT_EQ(pump.PointReply(2), last);
}

TEST(SimAutoTare, writes_onlyTaringRecordsAreThePumps) {
  std::vector<std::uint8_t> both = SettingsWrite();
  both.insert(both.end(), {37, 1, 0, 0, 0});
  EXPECT_TRUE(TSimAutoTare::IsTaringWrite(both));
  EXPECT_FALSE(TSimAutoTare::IsTaringWrite(std::vector<std::uint8_t>{37, 1, 0, 0, 0, 5, 10, 0}));
  EXPECT_FALSE(TSimAutoTare::IsTaringWrite(std::vector<std::uint8_t>{37, 1, 0}));
  EXPECT_FALSE(TSimAutoTare::IsTaringWrite({}));

  // Before any start the sensor reports what it was set up with.
  TSimAutoTare pump;
  paramDUT values = DefaultSimSettings();
  values.Status |= StatusAutoTareRunning;
  pump.Overlay(values);
  EXPECT_EQ(values.Status & TaringBits, StatusAutoTareRunning);
}

TEST(SimAutoTare, sensorKeys_pumpAndTimescale) {
  TSimSensorConfig config;
  std::string error;
  ASSERT_TRUE(ParseSensorSpec("pump=30,timescale=10", config, error)) << error;
  EXPECT_DOUBLE_EQ(config.AutoTare.PumpLitresPerMinute, 30);
  EXPECT_DOUBLE_EQ(config.AutoTare.TimeScale, 10);
  EXPECT_FALSE(ParseSensorSpec("timescale=0", config, error));
}
