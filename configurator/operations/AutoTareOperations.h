#pragma once
// Automatic taring on the contact thread: start (the settings block, then the start command), stop and
// pause/continue, and the taring cycle after each poll that loads the sensor's recorded points and follows a
// running taring (flow rate, target volume, new points). The points reach the driver through TContactEvents;
// the thread counts the point rows it has handed out, so its next point index always matches the driver's grid.

#include "AutoTareSettingsRecord.h"
#include "TareFile.h"
#include "paramDUT.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TOperationTable;
class TContactDut;

// One point of the sensor's automatic tare table (reply of command 239).
struct TAutoTarePoint {
  std::uint8_t Index = 0;
  std::uint32_t VolumeThousandths = 0;  // litres x 1000
  std::uint16_t Raw = 0;                // level units
  std::uint16_t Frequency = 0;          // Hz
};

constexpr std::size_t AutoTarePointReplyBytes = 9;

// Nothing when the reply is shorter than a point or answers another index.
std::optional<TAutoTarePoint> DecodeAutoTarePoint(std::span<const std::uint8_t> reply, std::uint8_t requestedIndex);

// Litres per minute from parameter 38 (pulses of the sensor's 200 ms measuring interval); 0 without a calibration.
double AutoTareFlowRate(std::uint32_t flowValue, double pulsesPerLitre);
// The volume the next point is taken at after point `index` has been read: (index + 1) x tank / N, 0 once the
// last point (index N) is in, and 0 for settings without intervals.
double AutoTareTarget(std::uint8_t index, const TAutoTareSettings& settings);

// Fixed notation with `decimals` places after rounding to `significant` digits (12.5 -> "12.50" with 4 and 2);
// `significant` 0 rounds to the decimals only.
// Never switches to exponent form: a 10000 l tank reads "10000.00".
std::string FormatFixedSignificant(double value, int significant, int decimals);

// The grid row of a point as the page shows it: volume with 2 decimals.
TTareFileRow AutoTarePointRow(const TAutoTarePoint& point);

// "Сохранить тарировку": the automatic-taring file in `tareFolder`, named like a tare file. Nothing when the
// serial or the address is no number (no sensor) or the file cannot be written: such a save is skipped.
std::optional<std::filesystem::path> SaveAutoTarePoints(const std::filesystem::path& tareFolder,
                                                        std::string_view serialText, std::string_view addressText,
                                                        const std::vector<TTareFileRow>& rows,
                                                        const std::tm& localTime);

// Contact thread: reads parameter 36 with 251 and shows it (the settings read calls this while a taring runs).
// False when the sensor did not answer.
bool ReadAutoTareSettings(TContactDut& dut);

// WM_DUT_AUTOTARE_START carries a TAutoTareSettingsBlock.
void RegisterAutoTareOperations(TOperationTable& table);
