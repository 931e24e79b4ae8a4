/*
 * Simulates one sensor: its settings in State, its tare table, event journal, auto-taring and boot
 * loader, all behind one mutex. Answer dispatches each request through the Handlers table and
 * records in the journal whatever the handler changed. It then lets the sensor's fault queue spoil
 * or silence the reply. The readings a client polls are computed from the time since construction
 * unless a test has frozen them, and ValuesLocked merges them into a copy of State for replies and
 * for Values.
 */
#include "TSimSensor.h"

#include "SimMath.h"
#include "SimParamRecords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Periods of the readings' motion: slow enough to look like a tank, quick enough to see move on screen.
constexpr double LevelPeriodS = 120.0;
constexpr double JitterPeriodS = 1.7;  // primary data wobble, so consecutive 500 ms polls differ
constexpr double TemperaturePeriodS = 600.0;
constexpr double RollPeriodS = 60.0;
constexpr double PitchPeriodS = 75.0;

// Status bit set in replies while the readings are frozen.
constexpr std::uint32_t StatusLevelStable = 1u << 4;
// Kept in the top byte of Status by the default settings.
constexpr std::uint32_t CpuLoadPercent = 15;

// Sine of the time in periods plus a phase, between -1 and 1.
double Wave(double seconds, double periodS, double phase) {
  return std::sin(2.0 * std::numbers::pi * seconds / periodS + phase);
}

}  // namespace

paramDUT DefaultSimSettings() {
  paramDUT settings;
  settings.Address = 1;
  settings.Protocol = 0;
  settings.BaudRate = 19200;
  // The primary reading falls as the tank fills.
  settings.FullTank = 5000;
  settings.EmptyTank = 35000;
  settings.AverageTime = 10;
  settings.HardwareType = 40001;
  settings.FirmwareText = "PEMU-1.55";
  settings.SerialNumber = 1234567;
  settings.Status = CpuLoadPercent << 24;
  settings.FreqFull = 2000;
  settings.FreqEmpty = 500;
  settings.Password = "rudobexa";
  settings.AnalogFull = 4500;
  settings.AnalogEmpty = 500;
  settings.AutoIssueInterval = 10;
  settings.BtIdent = "PEMU001";
  settings.LevelFull = 4095;
  settings.LevelEmpty = 0;
  settings.Pin = "0000";
  return settings;
}

TSimSensor::TSimSensor(const TSimSensorConfig& config)
    : StartTime(std::chrono::steady_clock::now()),
      HearsOneStopBit(config.OneStopBit),
      HearsTwoStopBits(config.TwoStopBits),
      State(config.Settings),
      AutoTare(config.AutoTare) {
  // These config fields win over the same fields in config.Settings. Present is always cleared,
  // and the boot loader bit follows BootMode.
  State.Address = config.Address;
  State.BaudRate = config.Speed;
  State.SerialNumber = config.SerialNumber;
  State.FirmwareText = config.FirmwareText;
  State.HardwareType = config.HardwareType;
  State.Capabilities = config.Capabilities;
  State.Password = config.Password;
  State.Status = config.BootMode ? State.Status | StatusBootLoader : State.Status & ~StatusBootLoader;
  State.Present = 0;
  Tare.Points = config.Tare;
  Log.Records = config.Log;
  // Faults from the config wait in the queue as if a test had injected them before the first
  // request.
  for (const TSimFault& fault : config.Faults) Faults.Inject(fault);
  Boot.SetFaults(config.FirmwareFaults);

  // Later commands (writes, tare, log, boot loader) slot in here.
  Handlers[CMD_SEARCH] = &TSimSensor::AnswerSearch;
  Handlers[CMD_READ_PARAMS] = &TSimSensor::AnswerReadParams;
  Handlers[CMD_READ_PARAMS_PW] = &TSimSensor::AnswerReadParamsPw;
  Handlers[CMD_AUTOTARE_POINT] = &TSimSensor::AnswerAutoTarePoint;
  Handlers[CMD_READ_TARE] = &TSimSensor::AnswerReadTare;
  Handlers[CMD_WRITE_TARE] = &TSimSensor::AnswerWriteTare;
  Handlers[CMD_READ_LOG] = &TSimSensor::AnswerReadLog;
  Handlers[CMD_CLEAR_LOG] = &TSimSensor::AnswerClearLog;
  Handlers[CMD_FW_HEADER] = &TSimSensor::AnswerBootLoader;
  Handlers[CMD_FW_BLOCK] = &TSimSensor::AnswerBootLoader;
  Handlers[CMD_FW_FINISH] = &TSimSensor::AnswerBootLoader;
  // Non-taring 244 writes, hash reads and password resets share the settings handler; Answer sends
  // taring writes elsewhere.
  Handlers[CMD_WRITE_PARAMS] = &TSimSensor::AnswerSettingsCommand;
  Handlers[CMD_READ_HASH] = &TSimSensor::AnswerSettingsCommand;
  Handlers[CMD_RESET_PASSWORD] = &TSimSensor::AnswerSettingsCommand;
}

std::uint8_t TSimSensor::Address() const {
  std::lock_guard<std::mutex> guard(Lock);
  return State.Address;
}

std::uint32_t TSimSensor::Speed() const {
  std::lock_guard<std::mutex> guard(Lock);
  return State.BaudRate;
}

std::uint32_t TSimSensor::SerialNumber() const {
  std::lock_guard<std::mutex> guard(Lock);
  return State.SerialNumber;
}

bool TSimSensor::Hears(std::uint32_t speed, int stopBits) const {
  std::lock_guard<std::mutex> guard(Lock);
  // A sensor hears only its own speed, and only with a stop-bit count its config allows.
  return speed == State.BaudRate && (stopBits == 2 ? HearsTwoStopBits : HearsOneStopBit);
}

std::optional<TSimReply> TSimSensor::Answer(const TSimRequest& request) {
  std::lock_guard<std::mutex> guard(Lock);
  // Counted before anything else, so requests to an unreachable sensor or for a command with no
  // handler still count.
  ++Received;
  // A sensor whose new firmware did not start, or that lost its power or line, answers nothing.
  if (Boot.Unreachable(State)) return std::nullopt;
  // Auto-taring catches up to the present before the handler sees State.
  AutoTare.Advance(SecondsUp(), State);
  // Taring starts, stops and pauses are the pump's to answer, whatever else handles 244.
  const bool taringWrite = request.Command == CMD_WRITE_PARAMS && TSimAutoTare::IsTaringWrite(request.Data);
  const THandler handler = taringWrite ? &TSimSensor::AnswerAutoTareWrite : Handlers[request.Command];
  // A command without a handler gets no reply.
  if (!handler) return std::nullopt;
  // Whatever the handler changes goes into the event log, as a real sensor's journal would have it.
  const TSimSensorSnapshot before = TSimEventLog::Snapshot(State, Tare);
  std::optional<TSimReply> reply = (this->*handler)(request);
  Log.RecordChanges(before, State, Tare, FrameTimestampNow());
  // Faults come last: a silenced or spoiled reply still leaves the command carried out and
  // journaled.
  if (reply && !Faults.Spoil(*reply)) return std::nullopt;
  return reply;
}

std::optional<TSimReply> TSimSensor::AnswerSearch(const TSimRequest&) { return BuildSearchAnswer(State.Address); }

std::optional<TSimReply> TSimSensor::AnswerReadParams(const TSimRequest& request) {
  return BuildReply(request, State.Address, EncodeRecords(request.Data, ValuesLocked()));
}

// A wrong password gets no reply at all: the client sees a silent sensor.
std::optional<TSimReply> TSimSensor::AnswerReadParamsPw(const TSimRequest& request) {
  if (request.Password != PasswordField(State)) return std::nullopt;
  return AnswerReadParams(request);
}

std::optional<TSimReply> TSimSensor::AnswerAutoTareWrite(const TSimRequest& request) {
  // A wrong password on a taring write gets the same silence, and so does a write that ApplyWrite
  // rejects.
  if (request.Password != PasswordField(State)) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> echo = AutoTare.ApplyWrite(request.Data, State, SecondsUp());
  if (!echo) return std::nullopt;
  return BuildReply(request, State.Address, *echo);
}

// A point not recorded gets no reply.
std::optional<TSimReply> TSimSensor::AnswerAutoTarePoint(const TSimRequest& request) {
  if (request.Data.empty()) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> point = AutoTare.PointReply(request.Data[0]);
  if (!point) return std::nullopt;
  return BuildReply(request, State.Address, *point);
}

std::optional<TSimReply> TSimSensor::AnswerBootLoader(const TSimRequest& request) {
  // Boot loader replies carry only its one status byte; no status means no reply.
  const std::optional<std::uint8_t> status = Boot.Answer(request, State);
  if (!status) return std::nullopt;
  const std::uint8_t data[] = {*status};
  return BuildReply(request, State.Address, data);
}

std::optional<TSimReply> TSimSensor::AnswerReadTare(const TSimRequest& request) {
  return BuildReply(request, State.Address, Tare.AnswerRead(request.Data));
}

std::optional<TSimReply> TSimSensor::AnswerWriteTare(const TSimRequest& request) {
  // The tare store itself decides what a wrong password gets.
  return BuildReply(request, State.Address, Tare.AnswerWrite(request.Data, request.Password == PasswordField(State)));
}

std::optional<TSimReply> TSimSensor::AnswerReadLog(const TSimRequest& request) {
  return BuildReply(request, State.Address, Log.AnswerRead(request.Data));
}

std::optional<TSimReply> TSimSensor::AnswerClearLog(const TSimRequest& request) {
  const bool passwordRight = request.Password == PasswordField(State);
  return BuildReply(request, State.Address,
                    Log.AnswerClear(request.Data, passwordRight, State.SerialNumber, FrameTimestampNow()));
}

std::optional<TSimReply> TSimSensor::AnswerSettingsCommand(const TSimRequest& request) {
  const std::optional<std::vector<std::uint8_t>> data = Settings.Answer(request, State);
  if (!data) return std::nullopt;
  // After the write: a new address answers from itself.
  return BuildReply(request, State.Address, *data);
}

// The ids the sensor knows, in the order asked; unknown ids are left out, and records stop where the reply
// would outgrow the client's buffer.
std::vector<std::uint8_t> TSimSensor::EncodeRecords(const std::vector<std::uint8_t>& ids,
                                                    const paramDUT& values) const {
  std::vector<std::uint8_t> data;
  for (std::uint8_t id : ids) {
    const std::size_t recordLength = ParamRecordLength(id);
    if (recordLength == 0) continue;
    // Stops at the first record that does not fit, so smaller records after it are not tried
    // either.
    if (data.size() + recordLength > SimMaxReplyDataBytes) break;
    AppendParamRecord(data, id, values);
  }
  return data;
}

paramDUT TSimSensor::Values() const {
  std::lock_guard<std::mutex> guard(Lock);
  // Auto-taring advances here as well, so a test sees the same state a poll would.
  AutoTare.Advance(SecondsUp(), State);
  return ValuesLocked();
}

paramDUT TSimSensor::ValuesLocked() const {
  paramDUT values = State;
  // Frozen values replace the computed ones as a whole.
  const TSimLiveValues live = Frozen ? *Frozen : LiveValuesLocked(SecondsUp());
  values.Level = live.Level;
  values.PrimaryData = live.PrimaryData;
  values.LevelRaw = live.LevelRaw;
  values.Temperature = live.Temperature;
  values.Roll = live.Roll;
  values.Pitch = live.Pitch;
  values.OutputValue = live.OutputValue;
  if (Frozen) values.Status |= StatusLevelStable;
  // Applied after the live values and the stable bit, so anything it sets stays in the result.
  AutoTare.Overlay(values);
  // BootMode is derived from the status bit, not kept on its own.
  values.BootMode = (values.Status & StatusBootLoader) != 0;
  return values;
}

// Changes go to State directly; the live readings in replies are still computed over them.
void TSimSensor::UpdateValues(const std::function<void(paramDUT&)>& change) {
  std::lock_guard<std::mutex> guard(Lock);
  change(State);
}

void TSimSensor::SetBootMode(bool on) {
  std::lock_guard<std::mutex> guard(Lock);
  State.Status = on ? State.Status | StatusBootLoader : State.Status & ~StatusBootLoader;
}

void TSimSensor::SetPassword(const std::string& password) {
  std::lock_guard<std::mutex> guard(Lock);
  State.Password = password;
}

void TSimSensor::UpdateTare(const std::function<void(TSimTareStore&)>& change) {
  std::lock_guard<std::mutex> guard(Lock);
  change(Tare);
}

void TSimSensor::UpdateLog(const std::function<void(TSimEventLog&)>& change) {
  std::lock_guard<std::mutex> guard(Lock);
  change(Log);
}

// Called both with and without Lock held; it reads only StartTime.
double TSimSensor::SecondsUp() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - StartTime).count();
}

// Ignores a freeze: it gives the computed values at any chosen time.
TSimLiveValues TSimSensor::LiveValuesAt(double seconds) const {
  std::lock_guard<std::mutex> guard(Lock);
  return LiveValuesLocked(seconds);
}

TSimLiveValues TSimSensor::LiveValues() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Frozen ? *Frozen : LiveValuesLocked(SecondsUp());
}

TSimLiveValues TSimSensor::LiveValuesLocked(double seconds) const {
  // Each sensor moves out of step with the others.
  const double phase = static_cast<double>(State.SerialNumber % 1000) / 1000.0 * 2.0 * std::numbers::pi;
  // The tank swings between 10 % and 90 % full.
  const double fraction = 0.5 + 0.4 * Wave(seconds, LevelPeriodS, phase);

  TSimLiveValues live;
  const double raw = Between(State.EmptyTank, State.FullTank, fraction);
  live.LevelRaw = Rounded<std::uint32_t>(raw);
  // Jitter of up to 3 either way, never below 0.
  live.PrimaryData = Rounded<std::uint32_t>(std::max(0.0, raw + 3.0 * Wave(seconds, JitterPeriodS, phase)));
  std::uint16_t levelFull = State.LevelFull;
  std::uint16_t levelEmpty = State.LevelEmpty;
  // Equal ends mean no level range is set, so the range becomes 0 to 1023 when OutputRange is 1,
  // or else 0 to 4095.
  if (levelFull == levelEmpty) {
    levelFull = State.OutputRange == 1 ? 1023 : 4095;
    levelEmpty = 0;
  }
  live.Level = Rounded<std::uint16_t>(Between(levelEmpty, levelFull, fraction));
  // Temperature swings from 15 to 25, roll from -4 to 4, and pitch from -5 to 1 a quarter turn out
  // of phase.
  live.Temperature = Rounded<std::int8_t>(20.0 + 5.0 * Wave(seconds, TemperaturePeriodS, phase));
  live.Roll = Rounded<std::int16_t>(4.0 * Wave(seconds, RollPeriodS, phase));
  live.Pitch = Rounded<std::int16_t>(-2.0 + 3.0 * Wave(seconds, PitchPeriodS, phase + std::numbers::pi / 2));
  // Sensors without an analog output capability report a value between the frequency ends.
  if ((State.Capabilities & CapAnalogOutputMask) == 0)
    live.OutputValue = Rounded<std::uint16_t>(Between(State.FreqEmpty, State.FreqFull, fraction));
  else  // millivolts to hundredths of a volt
    live.OutputValue = Rounded<std::uint16_t>(Between(State.AnalogEmpty, State.AnalogFull, fraction) / 10.0);
  return live;
}

void TSimSensor::FreezeLiveValues(const TSimLiveValues& values) {
  std::lock_guard<std::mutex> guard(Lock);
  // Holds until ResumeLiveValues. Values and LiveValues return these, but LiveValuesAt does not.
  Frozen = values;
}

void TSimSensor::ResumeLiveValues() {
  std::lock_guard<std::mutex> guard(Lock);
  Frozen.reset();
}

// The queue locks itself, so the sensor's lock is not taken.
void TSimSensor::InjectFault(const TSimFault& fault) { Faults.Inject(fault); }

void TSimSensor::ClearFaults() { Faults.Clear(); }

std::uint64_t TSimSensor::RequestsReceived() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Received;
}
