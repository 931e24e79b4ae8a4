#pragma once
// A simulated sensor as most tests want one: its address and line speed, the firmware it reports and its
// capability bits; everything else as the simulator's plausible default sensor.

#include "TSimSensor.h"

#include <cstdint>
#include <string>
#include <vector>

inline TSimSensorConfig Sensor(std::uint8_t address, std::uint32_t speed = 19200,
                               const std::string& firmware = "PEMU-1.55", std::uint32_t capabilities = 0) {
  TSimSensorConfig config;
  config.Address = address;
  config.Speed = speed;
  config.FirmwareText = firmware;
  config.Capabilities = capabilities;
  return config;
}

// The tare table the sensor holds now.
inline std::vector<TSimTarePoint> StoredTare(TSimSensor& sensor) {
  std::vector<TSimTarePoint> points;
  sensor.UpdateTare([&](TSimTareStore& tare) { points = tare.Points; });
  return points;
}
