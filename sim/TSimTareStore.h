#pragma once
// A simulated sensor's tare table: the read (248) and write (243) commands. Held and called under the sensor's
// lock; tests reach it through TSimSensor::UpdateTare.

#include <cstddef>
#include <cstdint>
#include <vector>

struct TSimTarePoint {
  std::int32_t VolumeHundredths = 0;  // litres x 100
  std::int32_t Raw = 0;
  bool operator==(const TSimTarePoint&) const = default;
};

class TSimTareStore {
 public:
  // Points per read reply: 30 points are 241 bytes of reply data.
  static constexpr std::size_t DefaultPagePoints = 30;
  // Indexes a write may carry: the sensor holds at most 100 points.
  static constexpr std::size_t CapacityPoints = 100;

  // The table as stored; tests may preload any length (even one a configurator refuses).
  std::vector<TSimTarePoint> Points;
  // Points per read reply; 0 makes every points reply a bare status byte (a fault knob).
  std::size_t PagePoints = DefaultPagePoints;
  // 243 requests taken, password right or wrong.
  std::uint64_t WriteRequests = 0;

  // Reply data for a 248 request.
  std::vector<std::uint8_t> AnswerRead(const std::vector<std::uint8_t>& data) const;
  // Reply data for a 243 request: with the right password, whole 9-byte records at indexes inside the capacity
  // are stored and counted. A run starting at index 0 begins a new table.
  std::vector<std::uint8_t> AnswerWrite(const std::vector<std::uint8_t>& data, bool passwordRight);

  // A plausible table of `count` points: 10 litres apart, the raw value rising with the volume.
  static std::vector<TSimTarePoint> SampleTable(std::size_t count);
};
