#pragma once
// The simulated sensor's automatic taring: a pump that fills the tank through a pulse flow meter, and the
// sensor's point fixing. Started, paused and stopped by writes of parameters 36 and 37; the tank's level follows
// the pumped volume from the first start on. Points: (index, litres x 1000, level, output) served through 239.
//
// Not thread-safe on its own: TSimSensor owns one and calls it under its lock.

#include "SimFrameCodec.h"
#include "paramDUT.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct TSimAutoTareConfig {
  double PumpLitresPerMinute = 20.0;
  // Simulated seconds per real second: the pump and the fixing period run this much faster (tests: 20 or more).
  double TimeScale = 1.0;
};

class TSimAutoTare {
 public:
  explicit TSimAutoTare(const TSimAutoTareConfig& config = {});

  // A 244 write whose records are all taring records (36, 37), so this class answers it.
  static bool IsTaringWrite(std::span<const std::uint8_t> records);
  // Applies the records (36 goes into `state`, 37 drives the run) at sensor time `seconds` and returns the echo:
  // the records as written, or nothing for a write that is not all taring records.
  std::optional<std::vector<std::uint8_t>> ApplyWrite(std::span<const std::uint8_t> records, paramDUT& state,
                                                      double seconds);

  // Runs pump and point fixing up to sensor time `seconds`.
  void Advance(double seconds, const paramDUT& state);
  // Once a taring has started, puts it into a report: status bits 1 to 3, parameters 29, 37 and 38, and the
  // level, primary data and output that the pumped volume gives.
  void Overlay(paramDUT& values) const;

  // Reply data of 239 for the point at `index`; nothing for a point not recorded.
  std::optional<std::vector<std::uint8_t>> PointReply(std::uint8_t index) const;

  std::size_t PointCount() const { return points_.size(); }
  double PumpedLitres() const { return litres_; }

 private:
  enum class TPhase { Idle, Pumping, Fixing, Done };

  struct TPoint {
    std::uint32_t VolumeThousandths = 0;
    std::uint16_t Level = 0;
    std::uint16_t Output = 0;
  };

  void Command(std::uint8_t command, const paramDUT& state, double seconds);
  void Start(const paramDUT& state);
  void RecordPoint(const paramDUT& state);
  // Level, primary data and output of a tank holding `litres_`, on the sensor's calibration in `values`.
  void FillTankReadings(paramDUT& values) const;
  bool Running() const { return phase_ == TPhase::Pumping || phase_ == TPhase::Fixing; }
  double TargetLitres(std::size_t pointIndex) const;

  const TSimAutoTareConfig config_;
  TPhase phase_ = TPhase::Idle;
  bool paused_ = false;
  bool filled_ = false;     // a taring has started: the report and the level follow the pump
  double lastSeconds_ = 0;  // sensor time Advance last ran to
  double fixLeftS_ = 0;     // simulated seconds the level must still hold
  double litres_ = 0;       // pumped so far
  double pulsesPerLitre_ = 0;
  double tankLitres_ = 0;
  std::uint32_t intervals_ = 0;
  std::uint32_t fixSeconds_ = 0;
  std::vector<TPoint> points_;
};
