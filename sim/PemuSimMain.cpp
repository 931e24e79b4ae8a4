// pemu-sim: simulated sensors on a pseudo-terminal, for working on the configurator without hardware.

#include "SimOptions.h"
#include "StopSignals.h"
#include "TSimBleAdapter.h"
#include "TSimBus.h"
#include "TSimSymlink.h"
#include "UserRuntimeFolder.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>

int main(int argc, char* argv[]) {
  TSimSetup setup;
  std::string error;
  // A parse failure exits with status 2 and prints the error before the usage; the help flag is
  // honoured only once the command line has parsed.
  if (!ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), setup, error)) {
    std::cerr << "pemu-sim: " << error << "\n\n" << SimUsage();
    return 2;
  }
  if (setup.Help) {
    std::cout << SimUsage();
    return 0;
  }
  // With no sensor given, one default-configured sensor is added, so the bus never starts empty.
  if (setup.Sensors.empty()) setup.Sensors.emplace_back();
  // Bare names lie in the user's runtime folder, out of reach of the machine's other users.
  for (std::string* path : {&setup.LinkPath, &setup.BleSocket}) {
    if (path->empty()) continue;
    const std::optional<std::filesystem::path> resolved = RuntimePath(*path, error);
    // A path that cannot be resolved ends the program before the bus starts, so there is nothing
    // to stop yet.
    if (!resolved) {
      std::cerr << "pemu-sim: " << error << '\n';
      return 1;
    }
    *path = resolved->string();
  }

  const TStopSignals stopSignals;  // before any thread starts

  TSimBus bus;
  for (const TSimSensorConfig& config : setup.Sensors) bus.AddSensor(config);
  bus.SetWireTime(setup.WireTime);
  if (setup.Verbose) {
    // The mutex is held through a shared_ptr, so the lambda keeps it alive for as long as the bus
    // holds the callback; concurrent log calls do not interleave their lines.
    auto logLock = std::make_shared<std::mutex>();
    bus.SetFrameLog([logLock](const std::string& line) {
      std::lock_guard<std::mutex> guard(*logLock);
      std::cerr << line << '\n';
    });
  }
  if (!bus.Start()) {
    std::cerr << "pemu-sim: " << bus.ErrorText() << '\n';
    return 1;
  }

  TSimSymlink link;
  // The link is made only after the bus has started, since it points at the bus's slave terminal
  // path.
  if (!setup.LinkPath.empty() && !link.Create(setup.LinkPath, bus.SlavePath(), error)) {
    std::cerr << "pemu-sim: " << error << '\n';
    bus.Stop();
    return 1;
  }

  // Sensors with caps bit 0 are reached through the adapter as well as on the line.
  std::unique_ptr<TSimBleAdapter> bleAdapter;
  if (!setup.BleSocket.empty()) {
    bleAdapter = std::make_unique<TSimBleAdapter>(
        bus, TSimBleAdapterConfig{setup.BleSocket, setup.BleSerial, setup.BleVersionMajor, setup.BleVersionMinor});
    // Each failure undoes what was already started: the bus is stopped and the link removed.
    if (!bleAdapter->Start()) {
      std::cerr << "pemu-sim: " << bleAdapter->ErrorText() << '\n';
      bus.Stop();
      link.Remove();
      return 1;
    }
  }

  // The slave path alone goes to stdout, flushed by endl, so a script can read it as the first
  // line; the readable details go to stderr.
  std::cout << bus.SlavePath() << std::endl;
  for (std::size_t i = 0; i < bus.SensorCount(); ++i) {
    const TSimSensor& sensor = bus.SensorAt(i);
    const paramDUT values = sensor.Values();
    std::cerr << "pemu-sim: sensor " << int(values.Address) << " at " << values.BaudRate << " baud, serial "
              << values.SerialNumber << ", " << values.FirmwareText << (values.BootMode ? ", boot loader" : "")
              << '\n';
  }
  if (!setup.LinkPath.empty()) std::cerr << "pemu-sim: " << setup.LinkPath << " -> " << bus.SlavePath() << '\n';
  if (bleAdapter) {
    std::cerr << "pemu-sim: BLE adapter " << setup.BleSerial << ", BLE-" << setup.BleVersionMajor << '.'
              << setup.BleVersionMinor << ", on " << setup.BleSocket << '\n';
  }

  // Blocks until a stop signal. Teardown then runs in reverse order of start: the adapter, which
  // uses the bus, goes before the bus, and the link goes last.
  stopSignals.Wait();
  if (bleAdapter) bleAdapter->Stop();
  bus.Stop();
  link.Remove();
  return 0;
}
