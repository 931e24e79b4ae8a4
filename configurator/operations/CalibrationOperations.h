#pragma once
// The inclinometer zero: the record the window posts and its write on the contact thread. The full/empty points
// travel with the settings write.

#include <cstdint>

struct TOperationTable;

// Parameter 33 as written: the roll zero and the pitch zero, one signed byte each, in degrees.
constexpr int CalibrationWriteTimeoutMs = 1000;

// Payload of WM_DUT_WRITE_CALIBRATION.
struct TCalibrationRecord {
  std::int8_t RollZero = 0;
  std::int8_t PitchZero = 0;
};

// The zero from the two captures of the procedure (sensor upright, then turned back): each pair of angles halved
// toward zero.
constexpr TCalibrationRecord InclinometerZero(int firstRoll, int firstPitch, int secondRoll, int secondPitch) {
  return {static_cast<std::int8_t>((firstRoll + secondRoll) / 2),
          static_cast<std::int8_t>((firstPitch + secondPitch) / 2)};
}

// WM_DUT_WRITE_CALIBRATION with a TCalibrationRecord payload.
void RegisterCalibrationOperations(TOperationTable& table);
