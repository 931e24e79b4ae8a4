#pragma once
// The status word (parameter 13) and the capabilities (parameter 21) as named values, so that no reader shifts
// and masks the bits itself.

#include "SensorFeatures.h"
#include "paramDUT.h"

#include <cstdint>

struct TStatusWord {
  bool BootLoader = false;
  bool Taring = false;      // automatic taring runs
  bool TableReady = false;  // automatic taring has a table
  bool Paused = false;      // automatic taring is paused
  bool Stable = false;      // the level is stable; reported from FeatureLevel::StatusStability on
  unsigned ErrorCode = 0;   // 0: no error
  unsigned CpuLoad = 0;     // percent
};

constexpr TStatusWord DecodeStatusWord(std::uint32_t status) {
  constexpr unsigned ErrorCodeShift = 16;
  constexpr unsigned CpuLoadShift = 24;
  return {(status & StatusBootLoader) != 0,
          (status & StatusAutoTareRunning) != 0,
          (status & StatusAutoTareTableReady) != 0,
          (status & StatusAutoTarePaused) != 0,
          (status & StatusStableBits) != 0,
          (status >> ErrorCodeShift) & 0xFFu,
          status >> CpuLoadShift};
}

struct TCapabilitySet {
  bool Bluetooth = false;
  bool AnalogOutput = false;      // otherwise RS-485 with a frequency output
  std::uint32_t AnalogRange = 0;  // CapAnalog5V, CapAnalog10V, or 0 for the frequency output
  unsigned ProbeLength = 0;       // the probe's length code
  bool Inclinometer = false;
  bool Temperature = false;  // a temperature reading without the inclinometer
  bool DryWet = false;
};

constexpr TCapabilitySet DecodeCapabilities(std::uint32_t capabilities) {
  constexpr unsigned ProbeLengthShift = 2;
  constexpr std::uint32_t ProbeLengthMask = 0x7;
  return {HasBluetooth(capabilities),
          HasAnalogOutput(capabilities),
          capabilities & CapAnalogOutputMask,
          (capabilities >> ProbeLengthShift) & ProbeLengthMask,
          HasInclinometer(capabilities),
          (capabilities & CapTemperature) != 0,
          HasDryWet(capabilities)};
}
