#pragma once
// The checks every entry point shares: the configuration page, pemuctl and the remote composer. Each entry point
// reads its numbers its own way and hands the value here; a refusal is a text marked in the context of the place
// that shows it (SensorLimits.h), nullptr when the value is accepted.

#include "SensorLimits.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The rule's refusal of `value` (nothing: the text was no number); nullptr when the value is inside the range.
template <std::integral T>
constexpr const char* NumberRefusal(const TNumberRule& rule, std::optional<T> value) {
  if (!value) return rule.NotNumber;
  return rule.Range.Holds(*value) ? nullptr : rule.Outside;
}

// True for one of the five line speeds.
bool IsLineSpeed(std::int64_t speedBaud);

// The page's refusal of an analog output voltage: nothing read (the text was no decimal number), or a value
// outside 0 .. `maxVolts`, the link's analog range.
const char* AnalogVoltsRefusal(std::optional<double> volts, double maxVolts);

// The output range value (0: 4095 - 0, 1: 1023 - 0) of the level texts before the free level range; nothing for
// any other pair.
std::optional<std::uint8_t> FixedOutputRange(std::string_view fullLevel, std::string_view emptyLevel);

// The page's refusal of a new password of `chars` characters: the length first, then whether it is usable (the
// sensor's code page holds it, and it is neither the factory password nor the serial number).
const char* PagePasswordRefusal(std::size_t chars, bool usable);

// The remote composer's refusal of a password of `bytes` bytes in the sensor's code page.
const char* RemotePasswordLengthRefusal(std::size_t bytes);
