#pragma once
// The tare table handed from the window to the contact thread for writing; the thread frees it after the exchange.
// Qt-free: the simulator and the command-line tool use it too.

#include <cstddef>
#include <cstdint>
#include <vector>

// A sensor holds at most this many tare points; a table to write has at least one.
constexpr std::size_t MaxTarePoints = 100;

class TTareTable {
 public:
  // Both columns are allocated here, all zero. A count outside 1..MaxTarePoints gives an empty table,
  // which IsValid reports and which never goes to a sensor.
  explicit TTareTable(std::size_t count);

  std::size_t Count() const { return Volumes.size(); }
  bool IsValid() const { return Count() >= 1 && Count() <= MaxTarePoints; }

  // False, and nothing changes, for an index past the end.
  bool SetPoint(std::size_t index, std::int32_t volumeHundredths, std::int32_t raw);
  std::int32_t VolumeHundredths(std::size_t index) const { return Volumes.at(index); }
  std::int32_t Raw(std::size_t index) const { return RawValues.at(index); }

 private:
  std::vector<std::int32_t> Volumes;    // litres x 100, in grid order
  std::vector<std::int32_t> RawValues;  // raw "АЦП" values, in grid order
};
