#pragma once
// What a sensor accepts, each limit once, and the refusals that go with it. A refusal keeps the translation
// context of the place that shows it: the configuration page's checks ("TSettingsValidation"), the remote
// composer ("RemoteFrame"), the automatic-taring page and the service page. pemuctl words its own refusals where
// they differ, and prints the page's texts where it shares them.

#include "TranslatableText.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <utility>

// An inclusive range of whole numbers; a value of any integer type compares exactly.
struct TValueRange {
  std::int64_t Min;
  std::int64_t Max;

  template <std::integral T>
  constexpr bool Holds(T value) const {
    return std::cmp_greater_equal(value, Min) && std::cmp_less_equal(value, Max);
  }
};

// A number check as one entry point words it: the range, the refusal of a text that is no number, and the
// refusal of a number outside the range.
struct TNumberRule {
  TValueRange Range;
  const char* NotNumber;
  const char* Outside;
};

// --- Addresses
// The address a sensor is given: 255 reaches every sensor and 0 none, so a sensor moved there could not be
// reached alone again.
inline constexpr TValueRange SensorAddressRange{1, 254};
// The address typed to reach a sensor (the command window, pemuctl --address), and the remote composer's new
// address: 0 passes there.
inline constexpr TValueRange TargetAddressRange{0, 254};

// --- Line speeds
// The five line speeds, in the order an "all speeds" search tries them.
inline constexpr std::array<int, 5> LineSpeedsBaud = {9600, 19200, 38400, 57600, 115200};
// The speed the command window's list starts at, and pemuctl's remote commands without --speed.
inline constexpr int RemoteDefaultSpeedBaud = 19200;
// The page writes any speed from 1 up that the 32-bit parameter holds.
inline constexpr TValueRange WrittenSpeedRangeBaud{1, 0xFFFFFFFF};
// The remote composer sends any speed up to the fastest line speed.
inline constexpr TValueRange RemoteSpeedRangeBaud{0, LineSpeedsBaud.back()};

// --- Calibration (tank) values, in the sensor's raw units
// What the page takes: seven digits.
inline constexpr TValueRange TankValueRange{0, 9999999};
// What the remote composer sends.
inline constexpr TValueRange RemoteCalibrationRange{0, 750000};

// --- Choices: the values a sensor keeps for each, 0 up to the count; the page's lists show them in this order.
inline constexpr int ProtocolChoices = 2;
inline constexpr int AverageTypeChoices = 2;
inline constexpr int OutputFormatChoices = 3;
inline constexpr int FreqModeChoices = 4;  // the frequency output's signal types
inline constexpr int AutoIssueModeChoices = 3;
// Parameter 35's two codes before the free level range: 4095 - 0 and 1023 - 0.
inline constexpr std::uint8_t OutputRangeCode4095 = 0;
inline constexpr std::uint8_t OutputRangeCode1023 = 1;

// --- Output
// The analog output's levels in millivolts, up to the 10 V output's top.
inline constexpr TValueRange AnalogOutputRangeMv{0, 10000};
inline constexpr TValueRange OutputFrequencyRangeHz{100, 3000};
// The levels of a firmware with a free level range: 16 bits each.
inline constexpr TValueRange OutputLevelRange{0, 65535};
// Before that firmware the range is one of two fixed pairs, full - empty.
inline constexpr char FixedLevelEmpty[] = "0";
inline constexpr char FixedLevelFull4095[] = "4095";
inline constexpr char FixedLevelFull1023[] = "1023";

// --- Intervals
inline constexpr TValueRange AveragingRangeS{1, 200};
// The remote composer also sends 0.
inline constexpr TValueRange RemoteAveragingRangeS{0, 200};
inline constexpr TValueRange AutoIssueIntervalRangeS{1, 120};

// --- Texts, in characters
inline constexpr int PasswordChars = 8;
inline constexpr int BtIdentChars = 7;
inline constexpr int PinChars = 4;

// --- Automatic taring, in litres and intervals
inline constexpr TValueRange AutoTareTankRangeL{1, 10000};
inline constexpr TValueRange AutoTareIntervalRange{1, 30};
// 0: no barrel given.
inline constexpr TValueRange AutoTareBarrelRangeL{0, 10000};

// --- Inclinometer zero: one signed byte per angle, in degrees.
inline constexpr TValueRange InclinometerZeroRange{-128, 127};

// --- The configuration page's refusals
inline constexpr char PageInvalidValueText[] = PEMU_TRANSLATE_NOOP("TSettingsValidation", "Некорректное значение");
inline constexpr char PageNoProtocolText[] = PEMU_TRANSLATE_NOOP("TSettingsValidation", "Протокол не выбран");
inline constexpr char PageVoltsOutsideText[] = PEMU_TRANSLATE_NOOP("TSettingsValidation", "Напряжение вне диапазона");
inline constexpr char PagePasswordLengthText[] =
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Пароль должен быть 8 символов");
inline constexpr char PagePasswordRefusedText[] = PEMU_TRANSLATE_NOOP("TSettingsValidation", "Недопустимый пароль");
inline constexpr char PageFixedLevelsText[] =
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Для данной прошивки диапазон должен быть 4095 - 0 или 1023 - 0");
inline constexpr char PageEqualLevelsText[] =
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Параметры не могут быть равны");

inline constexpr TNumberRule PageAddressRule{
    SensorAddressRange, PEMU_TRANSLATE_NOOP("TSettingsValidation", "Некорректное значение адреса"),
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Адрес должен быть в диапазоне от 1 до 254")};
inline constexpr TNumberRule PageSpeedRule{
    WrittenSpeedRangeBaud, PEMU_TRANSLATE_NOOP("TSettingsValidation", "Некорректное значение скорости"),
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Некорректное значение скорости")};
inline constexpr TNumberRule PageTankRule{TankValueRange, PageInvalidValueText, PageInvalidValueText};
inline constexpr TNumberRule PageFrequencyRule{
    OutputFrequencyRangeHz, PageInvalidValueText,
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Частота может быть в диапазоне от 100 до 3000 Гц")};
inline constexpr TNumberRule PageAveragingRule{
    AveragingRangeS, PEMU_TRANSLATE_NOOP("TSettingsValidation", "Некорректное значение интервала"),
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Интервал усреднения должен быть в диапазоне от 1 до 200")};
inline constexpr TNumberRule PageAutoIssueRule{
    AutoIssueIntervalRangeS, PEMU_TRANSLATE_NOOP("TSettingsValidation", "Некорректное значение интервала"),
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Интервал должен быть в диапазоне от 1 до 120")};
inline constexpr TNumberRule PageLevelRule{
    OutputLevelRange, PageInvalidValueText,
    PEMU_TRANSLATE_NOOP("TSettingsValidation", "Параметр должен быть в диапазоне 0 - 65535")};

// --- The remote composer's refusals
inline constexpr char RemoteNoAddressText[] = PEMU_TRANSLATE_NOOP("RemoteFrame", "Не задан адрес датчика");
inline constexpr char RemoteNoPasswordText[] = PEMU_TRANSLATE_NOOP("RemoteFrame", "Не задан пароль");
inline constexpr char RemotePasswordLengthText[] =
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Пароль должен быть 8 символов");
inline constexpr char RemotePasswordRefusedText[] = PEMU_TRANSLATE_NOOP("RemoteFrame", "Недопустимый пароль");
inline constexpr char RemoteNoProtocolText[] = PEMU_TRANSLATE_NOOP("RemoteFrame", "Протокол не выбран");

inline constexpr TNumberRule RemoteTargetAddressRule{
    TargetAddressRange, PEMU_TRANSLATE_NOOP("RemoteFrame", "Некорректный адрес датчика"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Некорректный адрес датчика")};
inline constexpr TNumberRule RemoteAddressRule{
    TargetAddressRange, PEMU_TRANSLATE_NOOP("RemoteFrame", "Некорректное значение адреса"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Адрес должен быть в диапазоне от 0 до 254")};
inline constexpr TNumberRule RemoteSpeedRule{RemoteSpeedRangeBaud,
                                             PEMU_TRANSLATE_NOOP("RemoteFrame", "Некорректное значение скорости"),
                                             PEMU_TRANSLATE_NOOP("RemoteFrame", "Скорость не выбрана")};
inline constexpr TNumberRule RemoteCalibrationRule{
    RemoteCalibrationRange, PEMU_TRANSLATE_NOOP("RemoteFrame", "Недопустимое значение калибровки"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Недопустимое значение калибровки")};
inline constexpr TNumberRule RemoteFrequencyRule{
    OutputFrequencyRangeHz, PEMU_TRANSLATE_NOOP("RemoteFrame", "Недопустимое значение частотного выхода"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Недопустимое значение частотного выхода")};
inline constexpr TNumberRule RemoteAveragingRule{
    RemoteAveragingRangeS, PEMU_TRANSLATE_NOOP("RemoteFrame", "Недопустимое значение интервала"),
    PEMU_TRANSLATE_NOOP("RemoteFrame", "Недопустимое значение интервала усреднения")};

// --- The automatic-taring page's refusals; pemuctl autotare prints the same texts
inline constexpr TNumberRule AutoTareTankRule{AutoTareTankRangeL,
                                              PEMU_TRANSLATE_NOOP("TAutoTarePage", "Некорректный объём бака"),
                                              PEMU_TRANSLATE_NOOP("TAutoTarePage", "Не бывает таких баков")};
inline constexpr TNumberRule AutoTareIntervalRule{
    AutoTareIntervalRange, PEMU_TRANSLATE_NOOP("TAutoTarePage", "Некорректное количество точек"),
    PEMU_TRANSLATE_NOOP("TAutoTarePage", "Количество точек не больше 30")};
inline constexpr TNumberRule AutoTareBarrelRule{AutoTareBarrelRangeL,
                                                PEMU_TRANSLATE_NOOP("TAutoTarePage", "Некорректный объём бочки"),
                                                PEMU_TRANSLATE_NOOP("TAutoTarePage", "Не бывает таких бочек")};

// --- The service page's refusal of an inclinometer zero
inline constexpr char InclinometerZeroOutsideText[] =
    PEMU_TRANSLATE_NOOP("TServicePage", "Поправка вне диапазона от -128 до 127: калибровка не записана");
