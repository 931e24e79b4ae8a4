#include "TFirmwareVersion.h"

#include "TextScan.h"

#include <cstdio>

namespace {

constexpr unsigned MaxMinor = 99;  // the text shows number mod 100 as the minor part

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Unsigned decimal digits at `pos`; false when there are none or the value passes `limit`.
bool ReadNumber(std::string_view text, std::size_t& pos, unsigned limit, unsigned& value) {
  const std::size_t start = pos;
  value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    value = value * 10 + static_cast<unsigned>(text[pos] - '0');
    if (value > limit) return false;
    ++pos;
  }
  return pos > start;
}

// Spaces and control characters, the way the firmware tools pad their texts.
bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimSpaceAndControl(std::string_view text) {
  while (!text.empty() && IsSpaceOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrControl(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool IsValidFirmwareDate(const TFirmwareDate& date) {
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12) return false;
  if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return false;
  return date.hour >= 0 && date.hour < 24 && date.minute >= 0 && date.minute < 60 && date.second >= 0 &&
         date.second < 60;
}

bool TFirmwareVersion::ParseVersion(std::string_view text) {
  if (text == "Unknown") {
    name = "unk";
    suffix.clear();
    number = 1;
    return true;
  }
  const std::size_t hyphen = text.find('-');
  if (hyphen == std::string_view::npos || hyphen == 0) return false;
  const std::string_view rest = text.substr(hyphen + 1);

  // Digits only: a sign, a minor part above 99 or a number past 16 bits would come back as a different version
  // text, and that text is what the boot loader receives.
  std::size_t pos = 0;
  unsigned major = 0;
  unsigned minor = 0;
  if (!ReadNumber(rest, pos, 0xFFFF / 100, major)) return false;
  if (pos >= rest.size() || rest[pos] != '.') return false;
  ++pos;
  if (!ReadNumber(rest, pos, MaxMinor, minor)) return false;
  const unsigned parsed = major * 100 + minor;
  if (parsed > 0xFFFF) return false;

  std::size_t suffixAt = 0;
  while (suffixAt < rest.size() && (IsDigit(rest[suffixAt]) || rest[suffixAt] == '.')) ++suffixAt;

  name = std::string(text.substr(0, hyphen));
  suffix = std::string(TrimSpaceAndControl(rest.substr(suffixAt)));
  number = static_cast<std::uint16_t>(parsed);
  return true;
}

std::string TFirmwareVersion::VersionText() const {
  if (name.empty()) return "Empty";
  if (number == 0) return "?????";
  return name + "-" + std::to_string(number / 100) + "." + std::to_string(number % 100) + suffix;
}

std::string TFirmwareVersion::DateText() const {
  const TFirmwareDate none;
  if (date.year == none.year && date.month == none.month && date.day == none.day) return "неизвестна";
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", date.day, date.month, date.year, date.hour,
                date.minute, date.second);
  return text;
}

void TFirmwareVersion::Reset() { *this = TFirmwareVersion{}; }
