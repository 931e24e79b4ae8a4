/*
 * Simulates a pump-driven taring run on sensor time. Writes of parameters 36 and 37 enter through
 * ApplyWrite, which first advances the run to the write's time and then stores the settings or
 * passes the command on. Start reads the settings back from the state, so a 36 record ahead of a
 * start in the same write takes effect. Advance alternates pumping up to the next target volume
 * with a fixing wait, and records a point at the end of each wait. Overlay and PointReply only
 * read the run, so a caller advances it first to report current values.
 */
#include "TSimAutoTare.h"

#include "AutoTareSettingsRecord.h"
#include "ByteOrder.h"
#include "SensorParamIds.h"
#include "SimMath.h"

#include <algorithm>
#include <cmath>

namespace {

// Command codes carried in the first value byte of a parameter 37 record.
constexpr std::uint8_t CommandStop = 0;
constexpr std::uint8_t CommandStart = 1;
constexpr std::uint8_t CommandPauseToggle = 2;

constexpr std::uint32_t MaxIntervals = 30;

// The flow meter's pulses are counted on both edges; FlowValue is the count of one 200 ms interval.
constexpr double EdgesPerPulse = 2.0;
constexpr double FlowIntervalS = 0.2;

}  // namespace

TSimAutoTare::TSimAutoTare(const TSimAutoTareConfig& config) : config_(config) {}

bool TSimAutoTare::IsTaringWrite(std::span<const std::uint8_t> records) {
  if (records.empty()) return false;
  std::size_t at = 0;
  while (at < records.size()) {
    const std::uint8_t id = records[at];
    if (id != ParamId::AutoTareSettings && id != ParamId::AutoTareState) return false;
    // Steps by each record's full length. A record that runs past the end leaves `at` beyond the
    // size, and the write is refused.
    at += ParamRecordLength(id);
  }
  return at == records.size();
}

std::optional<std::vector<std::uint8_t>> TSimAutoTare::ApplyWrite(std::span<const std::uint8_t> records,
                                                                  paramDUT& state, double seconds) {
  if (!IsTaringWrite(records)) return std::nullopt;
  // Advancing first books the time before this write under the old settings and command.
  Advance(seconds, state);
  std::vector<std::uint8_t> echo(records.begin(), records.end());
  for (std::size_t at = 0; at < echo.size(); at += ParamRecordLength(echo[at])) {
    std::uint8_t* value = &echo[at + 1];
    if (echo[at] == ParamId::AutoTareSettings) {
      // The sensor keeps what it can do and echoes what it kept.
      std::uint8_t* intervals = value + AutoTareSettingsOffset::Intervals;
      // Example: 50 intervals are stored and echoed as 30.
      if (GetU32(intervals) > MaxIntervals) PutU32(intervals, MaxIntervals);
      std::copy_n(value, AutoTareSettingsBytes, state.AutoTareSettings.begin());
    } else {
      Command(value[0], state, seconds);
    }
  }
  return echo;
}

void TSimAutoTare::Command(std::uint8_t command, const paramDUT& state, double seconds) {
  lastSeconds_ = seconds;
  switch (command) {
    case CommandStart: Start(state); break;
    case CommandStop:
      // Stop ends a run but keeps its points, so the table is then reported ready; a pause is
      // cleared.
      if (Running()) phase_ = TPhase::Done;
      paused_ = false;
      break;
    case CommandPauseToggle:
      if (Running()) paused_ = !paused_;
      break;
    default: break;
  }
}

void TSimAutoTare::Start(const paramDUT& state) {
  const TAutoTareSettings settings = ParseAutoTareSettings(state.AutoTareSettings);
  tankLitres_ = settings.TankLitres;
  pulsesPerLitre_ = settings.PulsesPerLitre;
  intervals_ = settings.Intervals;
  fixSeconds_ = settings.FixSeconds;
  // The tank is taken to be empty at a start; the first point is the empty tank once it has settled.
  points_.clear();
  litres_ = 0;
  paused_ = false;
  filled_ = true;
  // Starting in Fixing with zero litres makes the first point the empty tank after one fixing
  // period.
  phase_ = TPhase::Fixing;
  fixLeftS_ = fixSeconds_;
}

double TSimAutoTare::TargetLitres(std::size_t pointIndex) const {
  // Example: a 100-litre tank in 4 intervals has targets of 0, 25, 50, 75 and 100 litres for
  // points 0 to 4.
  return intervals_ == 0 ? 0 : tankLitres_ * static_cast<double>(pointIndex) / intervals_;
}

void TSimAutoTare::Advance(double seconds, const paramDUT& state) {
  // Elapsed sensor time times TimeScale is the simulated time to spend, and time going backwards
  // counts as zero. lastSeconds_ moves on even while paused, so a pause is not made up afterwards.
  double leftS = std::max(0.0, seconds - lastSeconds_) * config_.TimeScale;
  lastSeconds_ = seconds;
  if (paused_) return;
  const double litresPerSecond = std::max(0.0, config_.PumpLitresPerMinute) / 60.0;
  while (leftS > 0 && Running()) {
    if (phase_ == TPhase::Pumping) {
      const double target = TargetLitres(points_.size());
      // At 20 litres a minute, or 1/3 litre a second, reaching 25 litres from 0 needs 75 s. With
      // no pump rate the need is set above the time left, so the volume stays put.
      const double needS = litresPerSecond > 0 ? (target - litres_) / litresPerSecond : leftS + 1;
      if (needS > leftS) {
        litres_ += litresPerSecond * leftS;
        leftS = 0;
      } else {
        litres_ = target;
        // Time left over after reaching the target goes on into the fixing wait, so one long step
        // can record several points.
        leftS -= std::max(0.0, needS);
        phase_ = TPhase::Fixing;
        fixLeftS_ = fixSeconds_;
      }
    } else if (fixLeftS_ > leftS) {
      fixLeftS_ -= leftS;
      leftS = 0;
    } else {
      leftS -= fixLeftS_;
      RecordPoint(state);
      // A run records intervals_ + 1 points in all, the last at the full tank.
      phase_ = points_.size() > intervals_ ? TPhase::Done : TPhase::Pumping;
    }
  }
}

void TSimAutoTare::RecordPoint(const paramDUT& state) {
  paramDUT values = state;
  FillTankReadings(values);
  // Volume in thousandths of a litre: 12.3456 litres is stored as 12346.
  points_.push_back({Rounded<std::uint32_t>(litres_ * 1000.0), values.Level, values.OutputValue});
}

void TSimAutoTare::FillTankReadings(paramDUT& values) const {
  const double fraction = tankLitres_ > 0 ? std::clamp(litres_ / tankLitres_, 0.0, 1.0) : 0.0;
  const double raw = Between(values.EmptyTank, values.FullTank, fraction);
  values.LevelRaw = Rounded<std::uint32_t>(raw);
  values.PrimaryData = values.LevelRaw;
  std::uint16_t levelFull = values.LevelFull;
  std::uint16_t levelEmpty = values.LevelEmpty;
  if (levelFull == levelEmpty) {
    // Equal level bounds fall back to 0 to 1023 when OutputRange is 1, otherwise to 0 to 4095. A
    // quarter-full tank on 0 to 4095 gives a level of 1024.
    levelFull = values.OutputRange == 1 ? 1023 : 4095;
    levelEmpty = 0;
  }
  values.Level = Rounded<std::uint16_t>(Between(levelEmpty, levelFull, fraction));
  // Frequency output unless a bit of CapAnalogOutputMask is set. An analog output of 0 to 10000 mV
  // at half fill gives 500.
  if ((values.Capabilities & CapAnalogOutputMask) == 0)
    values.OutputValue = Rounded<std::uint16_t>(Between(values.FreqEmpty, values.FreqFull, fraction));
  else  // millivolts to hundredths of a volt
    values.OutputValue = Rounded<std::uint16_t>(Between(values.AnalogEmpty, values.AnalogFull, fraction) / 10.0);
}

void TSimAutoTare::Overlay(paramDUT& values) const {
  // Until the first start the sensor reports what it was set up with.
  if (!filled_) return;
  const bool running = Running();
  const bool pumping = running && !paused_ && phase_ == TPhase::Pumping;
  values.Status &= ~(StatusAutoTareRunning | StatusAutoTareTableReady | StatusAutoTarePaused);
  if (running) values.Status |= StatusAutoTareRunning;
  if (running && paused_) values.Status |= StatusAutoTarePaused;
  // The table counts as ready only once the run has ended with points recorded.
  if (!running && !points_.empty()) values.Status |= StatusAutoTareTableReady;
  values.AutoTarePoints = static_cast<std::uint8_t>(std::min<std::size_t>(points_.size(), 255));
  values.PumpOn = pumping;
  // Both edges count, so 10 litres at 100 pulses a litre gives 2000. The flow of one 200 ms
  // interval at 20 litres a minute and 100 pulses a litre is 6.67, reported as 7.
  values.PulseCount = Rounded<std::uint32_t>(litres_ * pulsesPerLitre_ * EdgesPerPulse);
  const double litresPerSecond = std::max(0.0, config_.PumpLitresPerMinute) / 60.0;
  values.FlowValue = pumping ? Rounded<std::uint32_t>(litresPerSecond * FlowIntervalS * pulsesPerLitre_) : 0;
  FillTankReadings(values);
}

std::optional<std::vector<std::uint8_t>> TSimAutoTare::PointReply(std::uint8_t index) const {
  if (index >= points_.size()) return std::nullopt;
  const TPoint& point = points_[index];
  // Nine bytes: the index, the volume in four bytes low first, then the level and the output in
  // two bytes each, low first.
  std::vector<std::uint8_t> data = {index};
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(point.VolumeThousandths >> (8 * i)));
  for (const std::uint16_t value : {point.Level, point.Output}) {
    data.push_back(static_cast<std::uint8_t>(value));
    data.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return data;
}
