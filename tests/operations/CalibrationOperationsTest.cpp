// The inclinometer zero: the halving of the two captures and the write end to end.
#include "CalibrationOperations.h"

#include "TOperationRig.h"

#include <gtest/gtest.h>

TEST(InclinometerZero, HalvesEachPairTowardZero) {
  struct ZeroCase {
    int roll1, pitch1, roll2, pitch2;
    int roll, pitch;
  };
  // Each zero is the pair's sum halved by C++ integer division, which truncates toward zero. (3 +
  // -1) / 2 = 1 and (-2 + -5) / 2 = -3, not -4. (-1 + 0) / 2 = 0 and (-90 + -89) / 2 = -89.
  const ZeroCase cases[] = {
      {3, -2, -1, -5, 1, -3},
      {-1, 0, 0, 0, 0, 0},
      {1, 1, 0, 0, 0, 0},
      {-90, 90, -89, 89, -89, 89},
  };
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.roll1 << "," << c.pitch1 << " / " << c.roll2 << "," << c.pitch2);
    const TCalibrationRecord zero = InclinometerZero(c.roll1, c.pitch1, c.roll2, c.pitch2);
    EXPECT_EQ(zero.RollZero, c.roll);
    EXPECT_EQ(zero.PitchZero, c.pitch);
  }
}

namespace {

// Sets both the address the simulator answers on and the address in its stored settings to 3.
TSimSensorConfig SensorAt3() {
  TSimSensorConfig config;
  config.Address = 3;
  config.Settings.Address = 3;
  return config;
}

}  // namespace

TEST(WriteCalibration, Applied_reportsWrittenAndSetsPasswordAccepted) {
  TOperationRig rig(SensorAt3());
  rig.Sensor().SetPassword("custom12");
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  // The sensor refused the thread's password at connect. Restoring the default lets the
  // calibration write go through, and afterwards the flag is expected to be set.
  ASSERT_FALSE(rig.Dut().PasswordAccepted());
  rig.Sensor().SetPassword(DefaultSensorPasswordText);
  rig.Dut().Post(WM_DUT_WRITE_CALIBRATION, std::make_unique<TCalibrationRecord>(InclinometerZero(3, -2, -1, -5)));
  ASSERT_TRUE(rig.WaitForStatus("Калибровка записана"));
  EXPECT_EQ(rig.Sensor().SettingsCommands().InclinometerZero().Roll, 1);
  EXPECT_EQ(rig.Sensor().SettingsCommands().InclinometerZero().Pitch, -3);
  EXPECT_TRUE(rig.Dut().PasswordAccepted());
}

TEST(WriteCalibration, Failures) {
  struct FailureCase {
    const char* name;
    std::function<void(TSimSensor&)> spoil;
    const char* status;
  };
  // The trailing number tells the failures apart: 1 when the password is refused, 3 when moving
  // the sensor to address 9 leaves requests to address 3 unanswered. Neither case stores a zero.
  const FailureCase cases[] = {
      {"password refused: nothing applied", [](TSimSensor& s) { s.SetPassword("zzzzzzzz"); },
       "Ошибка записи калибровки 1"},
      {"no reply", [](TSimSensor& s) { s.UpdateValues([](paramDUT& v) { v.Address = 9; }); },
       "Ошибка записи калибровки 3"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOperationRig rig(SensorAt3());
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Connect());
    c.spoil(rig.Sensor());
    rig.Dut().Post(WM_DUT_WRITE_CALIBRATION, std::make_unique<TCalibrationRecord>(TCalibrationRecord{5, 6}));
    ASSERT_TRUE(rig.WaitForStatus(c.status));
    EXPECT_EQ(rig.Events.Count("status Калибровка записана"), 0u);
    EXPECT_EQ(rig.Sensor().SettingsCommands().InclinometerZero().Roll, 0);
  }
}
