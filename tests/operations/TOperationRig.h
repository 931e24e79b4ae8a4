#pragma once
// One bus of simulated sensors on a real pseudo-terminal, the serial transport on it, and a contact thread with
// every sensor operation installed, working in a temporary folder (PASS, Tare, ...). Short waits where the line
// allows them; the operations keep their own time-outs.

#include "TContactDut.h"
#include "TRecordingEvents.h"
#include "TSerialTransport.h"
#include "TSimBus.h"

#include <filesystem>
#include <memory>
#include <string>

class TOperationRig {
 public:
  // The first sensor is the one Connect talks to.
  explicit TOperationRig(const TSimSensorConfig& sensor = {});
  ~TOperationRig();
  TOperationRig(const TOperationRig&) = delete;
  TOperationRig& operator=(const TOperationRig&) = delete;

  // Starts the bus, opens the port and starts the thread; false with a test failure when any step fails.
  bool Start() { return Start(FastOptions()); }
  bool Start(TContactOptions options);
  // Posts the sensor's speed and address and waits for "Прибор найден".
  bool Connect();
  // True once the status `text` has been reported `count` times within `timeoutMs`.
  bool WaitForStatus(const std::string& text, int timeoutMs = 5000, std::size_t count = 1);

  TSimSensor& Sensor() { return *sensor_; }
  TContactDut& Dut() { return *dut_; }
  const std::filesystem::path& WorkFolder() const { return workFolder_; }

  // Poll window 100 ms, replies 1000 ms, password folder inside WorkFolder.
  TContactOptions FastOptions() const;

  TSimBus Bus;
  TRecordingEvents Events;
  TDeviceList Devices;

 private:
  TSimSensor* sensor_ = nullptr;
  std::filesystem::path workFolder_;
  std::filesystem::path previousFolder_;
  std::unique_ptr<TSerialTransport> transport_;
  std::unique_ptr<TContactDut> dut_;
};
