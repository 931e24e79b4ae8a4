/*
 * Runs each rig in its own random temporary folder by switching the process working folder into
 * it. Start then brings up the pseudo-terminal bus, opens the serial transport on its slave end
 * and builds the contact thread at the sensor's speed. Teardown undoes these steps in reverse
 * order.
 */
#include "TOperationRig.h"

#include "PasswordCodec.h"
#include "SensorOperations.h"

#include <gtest/gtest.h>

#include <random>

TOperationRig::TOperationRig(const TSimSensorConfig& sensor) {
  sensor_ = &Bus.AddSensor(sensor);
  // Operations write their files under the working folder, as the program does; each rig gets its own.
  std::random_device random;
  workFolder_ = std::filesystem::temp_directory_path() / ("pemu-ops-" + std::to_string(random()));
  std::filesystem::create_directories(workFolder_);
  previousFolder_ = std::filesystem::current_path();
  std::filesystem::current_path(workFolder_);
}

TOperationRig::~TOperationRig() {
  // The thread goes first, then the port and the bus. The working folder is restored before the
  // temporary one is removed, and the error codes keep teardown from throwing.
  dut_.reset();
  if (transport_) transport_->Close();
  Bus.Stop();
  std::error_code ignored;
  std::filesystem::current_path(previousFolder_, ignored);
  std::filesystem::remove_all(workFolder_, ignored);
}

TContactOptions TOperationRig::FastOptions() const {
  TContactOptions options;
  options.Timings.PollWindowMs = 100;
  options.Passwords.PasswordFolder = workFolder_ / PasswordFolderName;
  return options;
}

bool TOperationRig::Start(TContactOptions options) {
  if (!Bus.Start()) {
    ADD_FAILURE() << Bus.ErrorText();
    return false;
  }
  transport_ = std::make_unique<TSerialTransport>(QString::fromStdString(Bus.SlavePath()));
  if (!transport_->Open()) {
    ADD_FAILURE() << transport_->ErrorText().toStdString();
    return false;
  }
  options.Operations = SensorOperationTable();
  dut_ = std::make_unique<TContactDut>(*transport_, Events, Devices, static_cast<int>(sensor_->Speed()), options);
  dut_->Start();
  return true;
}

bool TOperationRig::Connect() {
  // Speed and address are posted in that order. The wait succeeds once the found status appears
  // within the default 5000 ms.
  dut_->Post(WM_DUT_SET_SPEED, sensor_->Speed());
  dut_->Post(WM_DUT_SET_ADDRESS, sensor_->Address());
  return WaitForStatus("Прибор найден");
}

bool TOperationRig::WaitForStatus(const std::string& text, int timeoutMs, std::size_t count) {
  return Events.WaitFor("status " + text, timeoutMs, count);
}
