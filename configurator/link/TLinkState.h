#pragma once
// The contact thread's link state: connection and password flags, and what a decoded reply changes besides
// Params (firmware level, password pick-up, taring flags, analog range, stability history). The window and
// pemuctl share it through TContactDut, so both see the same state after ApplyParams.
//
// Atomics: written on the contact thread, read by the driver from its own thread. The plain fields are the
// contact thread's; a driver reads them only inside a callback, while the thread waits.

#include "FrameCodec.h"
#include "PasswordCodec.h"
#include "PasswordStore.h"
#include "paramDUT.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The five primary-data values the stability rule of firmware below 1.54 looks at.
constexpr std::size_t PrimaryHistorySlots = 5;
// Larger spreads than this (in primary-data units) read as "not stable".
constexpr std::uint32_t StableSpreadMax = 3;

class TLinkState {
 public:
  std::atomic<bool> Connected{false};
  std::atomic<bool> PasswordAccepted{false};
  std::atomic<bool> VerifyPassword{false};
  std::atomic<bool> AutoTareActive{false};
  std::atomic<bool> AutoTareTableReady{false};
  std::atomic<bool> AutoTareTableRead{false};
  std::atomic<int> FirmwareLevel{0};              // major * 100 + minor; 0 until a firmware text scans
  std::atomic<std::uint32_t> AnalogRangeCode{0};  // Capabilities & 0xC0

  // Contact thread (or the driver inside a callback).
  std::array<std::uint32_t, PrimaryHistorySlots> PrimaryHistory{};
  std::size_t PrimaryHistoryPos = 0;
  bool HistoryStable = false;  // verdict of the last UpdateStability
  double PulsesPerLitre = 0;   // from parameter 36

  // 5.0 or 10.0 volts for an analog-output sensor, 0.0 for a frequency-output one.
  double AnalogRange() const;

  // Any thread. Empty means all zero (first byte 0).
  TPassword CurrentPassword() const;
  void SetCurrentPassword(const TPassword& password);
  bool PasswordEmpty() const;

  // What a decoded reply changes on the thread; runs right before the driver's ApplyParams, in the order the
  // display walks the parameters (21, 8, 11, 12, 13, 36).
  void ApplyDecoded(const paramDUT& params, const TPasswordSource& passwords);

  // A lost link: every flag and the password cleared. Firmware level and history stay (same thread, same line).
  void ClearOnLinkLost();

  // Feeds one primary-data value into the history; true when the last five differ by at most StableSpreadMax.
  bool UpdateStability(std::uint32_t primaryData);

 private:
  mutable std::mutex passwordLock_;
  TPassword currentPassword_{};
};
