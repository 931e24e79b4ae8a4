// The shared checks: ranges compared across integer types, number rules with their two refusals, and the few
// checks that are more than a range.

#include "SettingsValidators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Each row calls Holds while the array is built, with argument types mixed on purpose (uint8_t,
// the largest uint64_t, long long, int16_t, long, uint32_t). A comparison that narrowed its
// argument would fail a row. For example, the largest uint64_t cut to 32 bits is 0xFFFFFFFF, and
// the next row shows that the baud range accepts that value.
TEST(SensorLimitsTest, RangeHolds_comparesEveryIntegerTypeExactly) {
  struct Row {
    const char* name;
    bool holds;
    bool expected;
  };
  const Row rows[] = {
      {"lower bound", SensorAddressRange.Holds(1), true},
      {"below the lower bound", SensorAddressRange.Holds(0), false},
      {"upper bound", SensorAddressRange.Holds(std::uint8_t{254}), true},
      {"broadcast address", SensorAddressRange.Holds(std::uint8_t{255}), false},
      // A saturated 64-bit number must not wrap into the range.
      {"largest unsigned", WrittenSpeedRangeBaud.Holds(std::numeric_limits<std::uint64_t>::max()), false},
      {"32-bit maximum", WrittenSpeedRangeBaud.Holds(0xFFFFFFFFu), true},
      {"negative against a zero bound", TargetAddressRange.Holds(-1LL), false},
      {"signed lower bound", InclinometerZeroRange.Holds(-128), true},
      {"below the signed lower bound", InclinometerZeroRange.Holds(std::int16_t{-129}), false},
      {"signed upper bound", InclinometerZeroRange.Holds(127L), true},
      {"unsigned above a signed range", InclinometerZeroRange.Holds(std::uint32_t{128}), false},
  };
  // The row name goes with each failure, and EXPECT keeps the loop going, so one run reports every
  // wrong row.
  for (const Row& row : rows) EXPECT_EQ(row.holds, row.expected) << row.name;
}

// Page and remote rules for the same quantity differ in bounds and wording. Page addresses run
// from 1 to 254 and remote ones from 0 to 254. Remote averaging accepts 0, while the page rule
// refuses it. A missing number and an out-of-range number get different refusals, as the page
// address rows show.
TEST(SettingsValidatorsTest, NumberRefusal_namesNoNumberOutsideOrNothing) {
  struct Row {
    const char* name;
    // Held by reference: the rules are named objects that outlive the rows.
    const TNumberRule& rule;
    // nullopt stands for text that gave no number at all. It is refused with its own message,
    // apart from the range message.
    std::optional<std::int64_t> value;
    const char* refusal;  // nullptr: accepted
  };
  const Row rows[] = {
      {"page address, no number", PageAddressRule, std::nullopt, "Некорректное значение адреса"},
      {"page address 0", PageAddressRule, 0, "Адрес должен быть в диапазоне от 1 до 254"},
      {"page address 254", PageAddressRule, 254, nullptr},
      {"remote address 0", RemoteAddressRule, 0, nullptr},
      {"remote address 255", RemoteAddressRule, 255, "Адрес должен быть в диапазоне от 0 до 254"},
      {"remote target address 255", RemoteTargetAddressRule, 255, "Некорректный адрес датчика"},
      {"page speed 0", PageSpeedRule, 0, "Некорректное значение скорости"},
      {"remote speed above the fastest", RemoteSpeedRule, 115201, "Скорость не выбрана"},
      {"remote speed, no number", RemoteSpeedRule, std::nullopt, "Некорректное значение скорости"},
      {"page tank, seven digits", PageTankRule, 9999999, nullptr},
      {"page tank, eight digits", PageTankRule, 10000000, "Некорректное значение"},
      {"remote calibration at its limit", RemoteCalibrationRule, 750000, nullptr},
      {"remote calibration above it", RemoteCalibrationRule, 750001, "Недопустимое значение калибровки"},
      {"frequency below", PageFrequencyRule, 99, "Частота может быть в диапазоне от 100 до 3000 Гц"},
      {"frequency above, remote", RemoteFrequencyRule, 3001, "Недопустимое значение частотного выхода"},
      {"page averaging 0", PageAveragingRule, 0, "Интервал усреднения должен быть в диапазоне от 1 до 200"},
      {"remote averaging 0", RemoteAveragingRule, 0, nullptr},
      {"remote averaging 201", RemoteAveragingRule, 201, "Недопустимое значение интервала усреднения"},
      {"auto issue 121", PageAutoIssueRule, 121, "Интервал должен быть в диапазоне от 1 до 120"},
      {"level 65536", PageLevelRule, 65536, "Параметр должен быть в диапазоне 0 - 65535"},
      {"taring tank 0", AutoTareTankRule, 0, "Не бывает таких баков"},
      {"taring points 31", AutoTareIntervalRule, 31, "Количество точек не больше 30"},
      {"taring barrel 0 (none)", AutoTareBarrelRule, 0, nullptr},
      {"taring barrel, no number", AutoTareBarrelRule, std::nullopt, "Некорректный объём бочки"},
  };
  for (const Row& row : rows) {
    // nullptr means the value was accepted. Otherwise the result is the refusal text, compared by
    // content below.
    const char* refusal = NumberRefusal(row.rule, row.value);
    // gtest streams the message only when the check fails, and then refusal is non-null.
    if (!row.refusal)
      EXPECT_EQ(refusal, nullptr) << row.name << ": " << refusal;
    else
      EXPECT_EQ(std::string(refusal ? refusal : "(accepted)"), row.refusal) << row.name;
  }
}

// The accepted set is exactly five speeds. 1200 and 14400 show that other standard rates are
// refused, 115201 shows that a neighbour is refused, and -9600 shows that the sign is not ignored.
TEST(SettingsValidatorsTest, LineSpeeds_areExactlyTheFive) {
  for (const int speed : {9600, 19200, 38400, 57600, 115200}) EXPECT_TRUE(IsLineSpeed(speed)) << speed;
  for (const int speed : {0, 1200, 14400, 115201, -9600}) EXPECT_FALSE(IsLineSpeed(speed)) << speed;
}

TEST(SettingsValidatorsTest, TheChecksBeyondARange) {
  // The analog voltage: none read, inside the link's range, at its bounds, beyond them.
  EXPECT_STREQ(AnalogVoltsRefusal(std::nullopt, 10), "Некорректное значение");
  // 0.0 and 10.0 are both accepted with a top of 10, so both bounds are inclusive. 10.01 and -0.5
  // are refused just outside them.
  EXPECT_EQ(AnalogVoltsRefusal(0.0, 10), nullptr);
  EXPECT_EQ(AnalogVoltsRefusal(10.0, 10), nullptr);
  EXPECT_STREQ(AnalogVoltsRefusal(10.01, 10), "Напряжение вне диапазона");
  EXPECT_STREQ(AnalogVoltsRefusal(-0.5, 10), "Напряжение вне диапазона");

  // The two fixed level pairs of older firmware, and what is not one of them.
  EXPECT_EQ(FixedOutputRange("4095", "0"), std::optional<std::uint8_t>(0));
  EXPECT_EQ(FixedOutputRange("1023", "0"), std::optional<std::uint8_t>(1));
  EXPECT_EQ(FixedOutputRange("4095", "00"), std::nullopt);
  EXPECT_EQ(FixedOutputRange("2047", "0"), std::nullopt);
  EXPECT_EQ(FixedOutputRange("0", "4095"), std::nullopt);

  // A new password: the length is judged before whether it is usable.
  EXPECT_STREQ(PagePasswordRefusal(7, true), "Пароль должен быть 8 символов");
  EXPECT_STREQ(PagePasswordRefusal(9, false), "Пароль должен быть 8 символов");
  EXPECT_STREQ(PagePasswordRefusal(8, false), "Недопустимый пароль");
  EXPECT_EQ(PagePasswordRefusal(8, true), nullptr);
  EXPECT_STREQ(RemotePasswordLengthRefusal(0), "Пароль должен быть 8 символов");
  EXPECT_EQ(RemotePasswordLengthRefusal(8), nullptr);
}

}  // namespace
