/*
 * Converts auto-tare settings to and from a fixed-size block. Byte 0 is a marker, each field is an
 * unsigned 32-bit little-endian value at its offset from AutoTareSettingsOffset, and pulses per
 * litre travel as hundredths. Parsing does not check the marker.
 */
#include "AutoTareSettingsRecord.h"

#include "ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using namespace AutoTareSettingsOffset;

constexpr std::uint8_t SettingsMarker = 1;  // byte 0 of every block the configurator writes
constexpr double PulsesScale = 100.0;

// The record's fields are unsigned 32-bit, little-endian.
std::uint32_t GetField(std::span<const std::uint8_t, AutoTareSettingsBytes> block, std::size_t offset) {
  return GetU32(block.data() + offset);
}

void PutField(TAutoTareSettingsBlock& block, std::size_t offset, std::uint32_t value) {
  PutU32(block.data() + offset, value);
}

}  // namespace

TAutoTareSettingsBlock BuildAutoTareSettings(const TAutoTareSettings& settings) {
  TAutoTareSettingsBlock block{};
  block[0] = SettingsMarker;
  PutField(block, Tank, settings.TankLitres);
  // Truncated toward zero; nothing a 32-bit field cannot hold.
  const double hundredths = std::trunc(settings.PulsesPerLitre * PulsesScale);
  const double limited = std::clamp(std::isnan(hundredths) ? 0.0 : hundredths, 0.0,
                                    static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
  PutField(block, Pulses, static_cast<std::uint32_t>(limited));
  PutField(block, Intervals, settings.Intervals);
  PutField(block, FixSeconds, settings.FixSeconds);
  PutField(block, Deviation, settings.Deviation);
  PutField(block, Barrel, settings.BarrelLitres);
  return block;
}

TAutoTareSettings ParseAutoTareSettings(std::span<const std::uint8_t, AutoTareSettingsBytes> block) {
  TAutoTareSettings settings;
  settings.TankLitres = GetField(block, Tank);
  settings.PulsesPerLitre = GetField(block, Pulses) / PulsesScale;
  settings.Intervals = GetField(block, Intervals);
  settings.FixSeconds = GetField(block, FixSeconds);
  settings.Deviation = GetField(block, Deviation);
  settings.BarrelLitres = GetField(block, Barrel);
  return settings;
}
