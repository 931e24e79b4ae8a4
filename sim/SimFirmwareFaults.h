#pragma once
// Faults of a firmware update on a real bench, set per sensor from pemu-sim's sensor keys (see README,
// "Firmware faults"). Each strikes once, at the first update that reaches it, so the next update can succeed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct TSimFirmwareFaults {
  std::optional<std::size_t> PowerCutAtBlock{};  // power lost as this block (offset / 504) arrives: no reply
  bool PowerCutAtFinish = false;                 // power lost as the finish arrives: no reply
  bool PowerCutInRestart = false;                // the finish is answered, power is lost before the image runs
  std::optional<std::size_t> LineCutAtBlock{};   // from this block on no request reaches the sensor for a while
  bool LineCutAtFinish = false;                  // the finish does not reach the sensor, nor what follows it
  bool LineCutInRestart = false;                 // the finish is answered and the image runs, the line is cut
  bool RestartOnPreviousImage = false;           // the finish is answered, the old firmware starts again
  // How long a cut lasts. After a power cut the sensor comes back in its boot loader with the image erased;
  // after a line cut it is found as it was, mid-transfer.
  int OutageMs = 3000;
};

// Applies a firmware-fault key ("powercut", "linecut", "oldimage", "outage"). Nothing when the key is not one of
// them; otherwise whether the value was taken, with `error` set when it was not.
std::optional<bool> ApplyFirmwareFaultKey(std::string_view key, std::string_view value, TSimFirmwareFaults& faults,
                                          std::string& error);
