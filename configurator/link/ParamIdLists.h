#pragma once
// Which parameter ids each read asks for, by the firmware level and capabilities (SensorFeatures.h).

#include "SensorParamIds.h"

#include <array>
#include <cstdint>
#include <vector>

// The connection check: hardware type, firmware text, serial number, status, capabilities, level range.
constexpr std::array<std::uint8_t, 6> ConnectionCheckIds = {ParamId::HardwareType, ParamId::FirmwareText,
                                                            ParamId::SerialNumber, ParamId::Status,
                                                            ParamId::Capabilities, ParamId::LevelRange};
// The password check that rides on a connection check (command 245).
constexpr std::array<std::uint8_t, 1> PasswordCheckIds = {ParamId::Password};
// Automatic taring: its settings block (command 251) and its state, re-read after stop and pause (command 245).
constexpr std::array<std::uint8_t, 1> AutoTareSettingsIds = {ParamId::AutoTareSettings};
constexpr std::array<std::uint8_t, 1> AutoTareStateIds = {ParamId::AutoTareState};

// The live poll's list for a sensor with these Capabilities (0 before any are known).
std::vector<std::uint8_t> BuildPollIdList(std::uint32_t capabilities);

// The settings read's list for this FirmwareLevel and Capabilities.
std::vector<std::uint8_t> BuildSettingsReadIdList(int firmwareLevel, std::uint32_t capabilities);
