#pragma once
// Parameter 36, the automatic taring settings: 33 value bytes, little-endian, written by the configurator before a
// taring starts and read back while one runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::size_t AutoTareSettingsBytes = 33;

// The value bytes as the sensor takes them.
using TAutoTareSettingsBlock = std::array<std::uint8_t, AutoTareSettingsBytes>;

// Where each field starts in the block; every field is an unsigned 32-bit number. Byte 0 is a marker, bytes 25
// to 32 stay zero.
namespace AutoTareSettingsOffset {
constexpr std::size_t Tank = 1;
constexpr std::size_t Pulses = 5;  // pulses per litre x 100
constexpr std::size_t Intervals = 9;
constexpr std::size_t FixSeconds = 13;
constexpr std::size_t Deviation = 17;
constexpr std::size_t Barrel = 21;
}  // namespace AutoTareSettingsOffset

// What the page and the settings dialog give a taring.
struct TAutoTareSettings {
  std::uint32_t TankLitres = 0;    // 1 to 10000
  double PulsesPerLitre = 200.0;   // flow meter; sent as hundredths, truncated toward zero
  std::uint32_t Intervals = 0;     // N, 1 to 30: the sensor records N + 1 points, from empty to full
  std::uint32_t FixSeconds = 30;   // Timeout: how long the level must hold before a point is taken
  std::uint32_t Deviation = 2;     // Diviation: level units the level may move and still count as held
  std::uint32_t BarrelLitres = 0;  // 0: not given
};

TAutoTareSettingsBlock BuildAutoTareSettings(const TAutoTareSettings& settings);
TAutoTareSettings ParseAutoTareSettings(std::span<const std::uint8_t, AutoTareSettingsBytes> block);
