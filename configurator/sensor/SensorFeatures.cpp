#include "SensorFeatures.h"

#include <cstdint>
#include <optional>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// One decimal integer the way "%d" reads it: leading white space, an optional sign, at least one digit.
// Values beyond a firmware number's sane size do not scan (they would only overflow the level).
std::optional<int> ScanInt(std::string_view text, std::size_t& pos) {
  constexpr std::int64_t LimitValue = 1000000;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const std::size_t digitsStart = pos;
  std::int64_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
    if (value > LimitValue) return std::nullopt;
  }
  if (pos == digitsStart) return std::nullopt;
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

int FirmwareLevelFromText(std::string_view text, int previousLevel) {
  constexpr int MaxFirmwareMajor = 99;
  constexpr std::string_view Prefix = "PEMU-";
  if (!text.starts_with(Prefix)) return previousLevel;
  std::size_t pos = Prefix.size();
  const std::optional<int> major = ScanInt(text, pos);
  if (!major || pos >= text.size() || text[pos] != '.') return previousLevel;
  ++pos;
  const std::optional<int> minor = ScanInt(text, pos);
  // Outside these the sum is no version ("PEMU-1.100" would read as 2.00).
  if (!minor || *major < 0 || *major > MaxFirmwareMajor || *minor < 0 || *minor > 99) return previousLevel;
  return *major * 100 + *minor;
}
