/*
 * Implements the shared checks from the header: each returns a refusal text or nullptr when
 * accepted, and FixedOutputRange maps the two fixed level pairs to their output range codes.
 */
#include "SettingsValidators.h"

#include <algorithm>

bool IsLineSpeed(std::int64_t speedBaud) {
  return std::find(LineSpeedsBaud.begin(), LineSpeedsBaud.end(), speedBaud) != LineSpeedsBaud.end();
}

const char* AnalogVoltsRefusal(std::optional<double> volts, double maxVolts) {
  if (!volts) return PageInvalidValueText;
  return *volts < 0 || *volts > maxVolts ? PageVoltsOutsideText : nullptr;
}

// The empty level is checked first, so a matching full text paired with any other empty text gives
// nothing.
std::optional<std::uint8_t> FixedOutputRange(std::string_view fullLevel, std::string_view emptyLevel) {
  if (emptyLevel != FixedLevelEmpty) return std::nullopt;
  if (fullLevel == FixedLevelFull4095) return OutputRangeCode4095;
  if (fullLevel == FixedLevelFull1023) return OutputRangeCode1023;
  return std::nullopt;
}

const char* PagePasswordRefusal(std::size_t chars, bool usable) {
  if (chars != static_cast<std::size_t>(PasswordChars)) return PagePasswordLengthText;
  return usable ? nullptr : PagePasswordRefusedText;
}

const char* RemotePasswordLengthRefusal(std::size_t bytes) {
  return bytes == static_cast<std::size_t>(PasswordChars) ? nullptr : RemotePasswordLengthText;
}
