#pragma once
// Version and build date of a firmware image, as the sensor's boot loader and the firmware panel see them.

#include <cstdint>
#include <string>
#include <string_view>

// A calendar date and time of day. The default is the date-time zero, 1899-12-30 00:00:00, which stands for
// "no build date": the update still feeds it into the build stamp, so it is a real date and not a flag.
struct TFirmwareDate {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;

  bool operator==(const TFirmwareDate&) const = default;
};

// True for a real Gregorian date (years 1 to 9999) with a time of day below 24:00:00.
bool IsValidFirmwareDate(const TFirmwareDate& date);

class TFirmwareVersion {
 public:
  std::string name;          // before the first hyphen; "unk" for "Unknown"
  std::string suffix;        // after the version number, trimmed
  TFirmwareDate date;        // build date; the default when absent or invalid
  std::uint16_t number = 0;  // major * 100 + minor; 1 for "Unknown"; 0 when not set

  // Reads "NAME-major.minor[suffix]" or "Unknown" (UTF-8). On failure the record keeps its values.
  bool ParseVersion(std::string_view text);
  // "NAME-10.5;" style; "Empty" without a name, "?????" without a number.
  std::string VersionText() const;
  // "DD-MM-YYYY HH:NN:SS", or "неизвестна" when there is no build date.
  std::string DateText() const;
  void Reset();
};
