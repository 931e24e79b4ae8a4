#pragma once
// Simulated sensors on one line, served on a pseudo-terminal. A thread reads request frames from the master side
// by the length their header announces, hands each to the sensors whose address it carries (a search to all of
// them), and writes their replies back. A sensor hears a request only when the line speed and stop bits the
// client has set are ones it works with.
//
// In a test:
//   TSimBus bus;
//   bus.AddSensor(config);
//   bus.Start();
//   open bus.SlavePath() as a serial port ...
//   bus.Sensor(7).InjectFault({.Kind = SimFaultSilence});
//   bus.Stop();
// Every public member is safe to call from any thread while the bus runs.

#include "TSimFault.h"
#include "TSimFaultQueue.h"
#include "TSimPty.h"
#include "TSimSensor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TSimBus {
 public:
  // A search answer leaves in its sensor's own slot: address × 8 character times after the request, so up to
  // 254 sensors answer one search without colliding, all inside the time the configurator waits
  // (20400000 / speed ms, that is 255 slots of 8 characters).
  static constexpr unsigned SearchSlotChars = 8;
  // A request whose bytes stop coming for this long is dropped, and the next start byte begins a new one.
  static constexpr int PartialFrameTimeoutMs = 100;

  TSimBus();
  ~TSimBus();
  TSimBus(const TSimBus&) = delete;
  TSimBus& operator=(const TSimBus&) = delete;

  // Adds a sensor (also while running). The reference stays valid for the life of the bus.
  TSimSensor& AddSensor(const TSimSensorConfig& config);
  // The first sensor now at `address`; throws std::out_of_range when there is none.
  TSimSensor& Sensor(std::uint8_t address);
  TSimSensor* FindSensor(std::uint8_t address);
  std::size_t SensorCount() const;
  TSimSensor& SensorAt(std::size_t index);

  // Opens the pseudo-terminal and starts serving; false (see ErrorText) when the pseudo-terminal cannot be had.
  bool Start();
  // Ends the thread and closes the pseudo-terminal; replies not yet sent are dropped. A client that still has
  // the slave open then reads end of file or an error. Safe to call twice.
  void Stop();
  bool Running() const;
  // Valid after a successful Start.
  std::string SlavePath() const;
  std::string ErrorText() const;

  // Emulates the line's transfer time: a request counts as arrived once all its bytes would have crossed the
  // line at the set speed, and each reply leaves once all of its bytes would have (10 bits a byte, 11 with two
  // stop bits). Off: replies leave as soon as they are made (search slots are kept either way).
  void SetWireTime(bool on);
  bool WireTime() const;

  // Faults for the next replies of any sensor, applied after the sensor's own.
  void InjectFault(const TSimFault& fault);
  void ClearFaults();

  // Receives one line per frame in hex ("rx 31 07 ..." and "tx 3E 07 ..."), on the bus thread.
  void SetFrameLog(std::function<void(const std::string&)> log);

  // Complete request frames taken from the line, whether anyone answered or not.
  std::uint64_t RequestsHandled() const;
  // Waits until at least `count` requests have been handled and every reply they caused has been written;
  // false when that does not happen within `timeoutMs`.
  bool WaitForRequests(std::uint64_t count, int timeoutMs);

  // How long `bytes` take on the line at `speed` baud with `stopBits` stop bits.
  static std::chrono::microseconds WireDuration(std::size_t bytes, std::uint32_t speed, int stopBits);

 private:
  struct TPending {
    std::chrono::steady_clock::time_point Due;
    std::uint64_t Order = 0;  // keeps replies due at the same moment in the order they were made
    std::vector<std::uint8_t> Bytes;
  };

  void Run();
  // Bus thread only, from here down.
  void TakeBytes(const std::uint8_t* bytes, std::size_t count, std::chrono::steady_clock::time_point now);
  void ExtractFrames(std::chrono::steady_clock::time_point now);
  void HandleFrame(std::size_t length, std::chrono::steady_clock::time_point now);
  void Schedule(TSimReply reply, std::chrono::steady_clock::time_point due);
  void WriteDue(std::chrono::steady_clock::time_point now);
  void WriteOut(const std::vector<std::uint8_t>& bytes);
  void Log(const char* direction, const std::uint8_t* bytes, std::size_t count);
  std::vector<TSimSensor*> SensorList() const;

  TSimPty Pty;
  std::thread Thread;
  int WakeRead = -1;  // a byte on this pipe wakes the thread to stop
  int WakeWrite = -1;
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> WireTimeOn{false};
  mutable std::mutex RunLock;  // Start and Stop; never taken by the bus thread
  bool Started = false;        // guarded by RunLock
  std::string Error;           // guarded by RunLock

  mutable std::mutex StateLock;
  std::vector<std::unique_ptr<TSimSensor>> Sensors;  // guarded by StateLock; never shrinks while the bus lives
  std::function<void(const std::string&)> FrameLog;  // guarded by StateLock
  TSimFaultQueue BusFaults;

  mutable std::mutex ProgressLock;
  std::condition_variable ProgressChanged;
  std::uint64_t Handled = 0;     // guarded by ProgressLock
  std::size_t PendingCount = 0;  // guarded by ProgressLock

  // Owned by the bus thread.
  std::vector<std::uint8_t> RxBytes;
  std::vector<std::chrono::steady_clock::time_point> RxTimes;  // arrival of each byte in RxBytes
  std::vector<TPending> PendingReplies;
  std::uint64_t NextOrder = 0;
};
