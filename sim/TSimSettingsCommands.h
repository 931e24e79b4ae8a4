#pragma once
// A simulated sensor's settings commands: the parameter write (244) with its echo, the inclinometer zero it
// carries (parameter 33), the hash (241) and the password reset (240).
//
// The owning TSimSensor calls Answer under its own lock with its parameters; the knobs and the read-outs may be
// called from any thread.

#include "PasswordCodec.h"
#include "SimFrameCodec.h"
#include "paramDUT.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// Reset status of a code the sensor refuses (0x80 is "done").
constexpr std::uint8_t SimResetRefused = 0x00;

// The hash a sensor with this serial number reports: byte i is byte (i mod 4) of the serial number (little-endian)
// xor i * 0x11.
TSensorHash SimSensorHash(std::uint32_t serialNumber);
// The reset code such a sensor takes: every hash byte xor 0xA5.
TResetCode SimResetCode(const TSensorHash& hash);

struct TSimInclinometerZero {
  std::int8_t Roll = 0;
  std::int8_t Pitch = 0;
};

class TSimSettingsCommands {
 public:
  // Reply data for 240, 241 and 244 (nothing for other commands). `state` is the sensor's parameters; a write
  // changes them, an accepted address first, so the reply goes out from the new address.
  std::optional<std::vector<std::uint8_t>> Answer(const TSimRequest& request, paramDUT& state);

  // The next echo of parameter `id` carries its first value byte plus one, though the sensor applied the value.
  void CorruptNextEcho(std::uint8_t id);
  // The zero of the last accepted parameter 33; 0, 0 before one.
  TSimInclinometerZero InclinometerZero() const;
  // 244 requests taken, password right or wrong.
  std::uint64_t WriteRequests() const;

 private:
  std::vector<std::uint8_t> AnswerWrite(const TSimRequest& request, paramDUT& state);

  mutable std::mutex lock_;
  std::optional<std::uint8_t> corruptEchoId_;  // guarded by lock_
  TSimInclinometerZero zero_;                  // guarded by lock_
  std::uint64_t writeRequests_ = 0;            // guarded by lock_
};
