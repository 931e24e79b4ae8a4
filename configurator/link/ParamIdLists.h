#pragma once
// Which parameter ids each read asks for, and the firmware level that several of those choices depend on.

#include "SensorParamIds.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// FirmwareLevel before any sensor has reported its firmware text: every gated feature stays available.
constexpr int DefaultFirmwareLevel = 200;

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

// major * 100 + minor from a firmware text "PEMU-<major>.<minor>"; previousLevel when the text does not scan so or
// a number is outside 0-99.
int FirmwareLevelFromText(std::string_view text, int previousLevel);
