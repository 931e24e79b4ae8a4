#pragma once
// What pemu-sim is asked to run: its command line, its configuration file, and the sensor descriptions both use
// ("address=7,speed=19200,serial=1234567"). The format is described in sim/README.md.

#include "TSimSensor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TSimSetup {
  std::vector<TSimSensorConfig> Sensors;  // empty: one sensor with the defaults of TSimSensorConfig
  std::string LinkPath;                   // empty: no symlink
  bool WireTime = false;
  bool Verbose = false;  // every frame in hex on stderr
  bool Help = false;
  // The BLE adapter: served on this local socket when not empty (see README, "BLE adapter").
  std::string BleSocket;
  std::uint32_t BleSerial = 20001;
  int BleVersionMajor = 2;
  int BleVersionMinor = 1;
};

// One sensor key ("address", "speed", "serial", ...) with its value applied to `config`.
bool ApplySensorKey(std::string_view key, std::string_view value, TSimSensorConfig& config, std::string& error);

// A comma-separated list of key=value pairs, applied over the defaults of a new sensor.
bool ParseSensorSpec(std::string_view spec, TSimSensorConfig& config, std::string& error);

// A configuration file's text: global keys first, then one [sensor] section per sensor. Sensors are appended.
bool ParseConfigText(std::string_view text, TSimSetup& setup, std::string& error);

// The program's arguments (argv[0] excluded). A --config file is read as it is met.
bool ParseCommandLine(const std::vector<std::string>& args, TSimSetup& setup, std::string& error);

std::string SimUsage();
