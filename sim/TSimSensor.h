#pragma once
// One simulated sensor: its identity, its parameters, readings that move, and its answer to each request.
// The bus thread calls Answer while tests change values and inject faults from theirs: every public member
// is safe to call from any thread.

#include "SimFrameCodec.h"
#include "TSimEventLog.h"
#include "TSimAutoTare.h"
#include "TSimFault.h"
#include "TSimFaultQueue.h"
#include "TSimTareStore.h"
#include "TSimBootLoader.h"
#include "TSimSettingsCommands.h"
#include "paramDUT.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

// Everything else a sensor keeps (protocol, calibration points, output settings, ...): a plausible sensor with
// a frequency output, level units 0 to 4095, no error and a light processor load.
paramDUT DefaultSimSettings();

struct TSimSensorConfig {
  std::uint8_t Address = 1;
  std::uint32_t Speed = 19200;  // baud; the sensor hears only a line set to this speed
  bool OneStopBit = true;       // hears frames sent with one stop bit
  bool TwoStopBits = true;      // hears frames sent with two stop bits
  std::uint32_t SerialNumber = 1234567;
  std::string FirmwareText = "PEMU-1.55";  // UTF-8, sent in Windows-1251, at most 16 bytes
  std::uint32_t HardwareType = 40001;
  std::uint32_t Capabilities = 0;
  std::string Password = "rudobexa";  // 8 characters expected; shorter is zero-padded
  bool BootMode = false;              // runs its boot loader: Status bit 0
  // The rest of the parameters. Address, Speed (parameter 2), SerialNumber, FirmwareText, HardwareType,
  // Capabilities, Password and BootMode above win over the same fields here. Level, PrimaryData, LevelRaw,
  // Temperature, Roll, Pitch and OutputValue are the live readings and are not taken from here.
  paramDUT Settings = DefaultSimSettings();
  TSimAutoTareConfig AutoTare;      // the pump and flow meter of automatic taring
  std::vector<TSimTarePoint> Tare;  // the stored tare table
  std::vector<TSimLogRecord> Log;   // the event log's records before any change is made
  std::vector<TSimFault> Faults;    // injected when the sensor comes up, in order
  TSimFirmwareFaults FirmwareFaults;
};

// The readings that move on their own.
struct TSimLiveValues {
  std::uint16_t Level = 0;        // 9, level units
  std::uint32_t PrimaryData = 0;  // 8, primary-data units
  std::uint32_t LevelRaw = 0;     // 22, primary-data units
  std::int8_t Temperature = 0;    // 7, degrees Celsius
  std::int16_t Roll = 0;          // 30, degrees
  std::int16_t Pitch = 0;         // 31, degrees
  std::uint16_t OutputValue = 0;  // 32, Hz (frequency output) or hundredths of a volt (analog output)
};

class TSimSensor {
 public:
  explicit TSimSensor(const TSimSensorConfig& config);
  TSimSensor(const TSimSensor&) = delete;
  TSimSensor& operator=(const TSimSensor&) = delete;

  std::uint8_t Address() const;
  std::uint32_t Speed() const;
  std::uint32_t SerialNumber() const;
  // Whether a frame sent at this speed with this many stop bits reaches the sensor as a frame.
  bool Hears(std::uint32_t speed, int stopBits) const;

  // The reply to a request that reached this sensor (address already matched by the caller), in the request's
  // layout and with the sensor's own faults applied; nothing when the sensor stays silent.
  std::optional<TSimReply> Answer(const TSimRequest& request);

  // All parameters as the sensor would report them now, live readings included.
  paramDUT Values() const;
  // Changes any parameters in place (status word, calibration, texts, ...). Live readings are overwritten at
  // each answer unless frozen.
  void UpdateValues(const std::function<void(paramDUT&)>& change);
  void SetBootMode(bool on);
  void SetPassword(const std::string& password);
  // The tare table and the event log, read or changed in place (knobs included) under the sensor's lock.
  void UpdateTare(const std::function<void(TSimTareStore&)>& change);
  void UpdateLog(const std::function<void(TSimEventLog&)>& change);

  // The readings `seconds` after the sensor came up: slow, smooth and deterministic (a function of time and the
  // serial number), always inside the ranges the configurator accepts.
  TSimLiveValues LiveValuesAt(double seconds) const;
  TSimLiveValues LiveValues() const;
  // Holds the readings at these values (and reports the level as stable) until ResumeLiveValues.
  void FreezeLiveValues(const TSimLiveValues& values);
  void ResumeLiveValues();

  void InjectFault(const TSimFault& fault);
  void ClearFaults();

  // Requests this sensor has answered or deliberately left unanswered (wrong password, unknown command).
  std::uint64_t RequestsReceived() const;

  // Firmware update: the boot loader's knobs (rejected block, silent after finish) and what it installed.
  TSimBootLoader& BootLoader() { return Boot; }
  // Parameter writes, hash and password reset: the corrupted-echo knob and the inclinometer zero written.
  TSimSettingsCommands& SettingsCommands() { return Settings; }

 private:
  using THandler = std::optional<TSimReply> (TSimSensor::*)(const TSimRequest&);

  std::optional<TSimReply> AnswerSearch(const TSimRequest& request);
  std::optional<TSimReply> AnswerReadParams(const TSimRequest& request);
  std::optional<TSimReply> AnswerReadParamsPw(const TSimRequest& request);
  std::optional<TSimReply> AnswerAutoTareWrite(const TSimRequest& request);
  std::optional<TSimReply> AnswerAutoTarePoint(const TSimRequest& request);
  std::optional<TSimReply> AnswerReadTare(const TSimRequest& request);
  std::optional<TSimReply> AnswerWriteTare(const TSimRequest& request);
  std::optional<TSimReply> AnswerReadLog(const TSimRequest& request);
  std::optional<TSimReply> AnswerClearLog(const TSimRequest& request);
  std::optional<TSimReply> AnswerBootLoader(const TSimRequest& request);
  std::optional<TSimReply> AnswerSettingsCommand(const TSimRequest& request);

  // Callers hold Lock.
  TSimLiveValues LiveValuesLocked(double seconds) const;
  paramDUT ValuesLocked() const;
  double SecondsUp() const;
  std::vector<std::uint8_t> EncodeRecords(const std::vector<std::uint8_t>& ids, const paramDUT& values) const;

  std::array<THandler, 256> Handlers{};
  const std::chrono::steady_clock::time_point StartTime;
  const bool HearsOneStopBit;
  const bool HearsTwoStopBits;

  mutable std::mutex Lock;
  paramDUT State;  // the sensor's parameters: Address and BaudRate are its address and speed
  std::optional<TSimLiveValues> Frozen;
  std::uint64_t Received = 0;
  TSimFaultQueue Faults;
  mutable TSimAutoTare AutoTare;  // the pump runs on with time, whoever looks
  TSimTareStore Tare;
  TSimEventLog Log;
  TSimBootLoader Boot;
  TSimSettingsCommands Settings;
};
