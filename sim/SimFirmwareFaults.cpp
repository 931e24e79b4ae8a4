/*
 * Turns one pemu-sim sensor key and its value into a firmware-update fault setting. The two cut
 * keys share one parser that picks the power or the line field, the old-image key takes on or off,
 * and the outage key takes a duration. For any other key it returns nothing, leaving that key to
 * the caller.
 */
#include "SimFirmwareFaults.h"

#include <charconv>

namespace {

// Accepts only a whole, nonempty decimal number no greater than high. With high 162, "12" passes,
// while "12x", "-1", "" and "163" fail.
bool ParseCount(std::string_view text, std::size_t high, std::size_t& value) {
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  return result == std::errc() && end == text.data() + text.size() && !text.empty() && value <= high;
}

// The image area holds at most 163 blocks of 504 bytes.
constexpr std::size_t MaxBlockIndex = 162;
constexpr std::size_t MaxOutageMs = 600000;

}  // namespace

std::optional<bool> ApplyFirmwareFaultKey(std::string_view key, std::string_view value, TSimFirmwareFaults& faults,
                                          std::string& error) {
  // Prefix of every error text, for example outage: "0" followed by the reason.
  const std::string quoted = std::string(key) + ": \"" + std::string(value) + "\" ";
  std::size_t number = 0;
  if (key == "powercut" || key == "linecut") {
    // Both keys take the same values; power only picks which field of each pair is set.
    const bool power = key == "powercut";
    if (value == "finish") {
      (power ? faults.PowerCutAtFinish : faults.LineCutAtFinish) = true;
    } else if (value == "restart") {
      (power ? faults.PowerCutInRestart : faults.LineCutInRestart) = true;
    } else if (ParseCount(value, MaxBlockIndex, number)) {
      (power ? faults.PowerCutAtBlock : faults.LineCutAtBlock) = number;
    } else {
      error = quoted + "is not a block number from 0 to 162, finish or restart";
      return false;
    }
    return true;
  }
  if (key == "oldimage") {
    if (value != "on" && value != "off") {
      error = quoted + "is not on or off";
      return false;
    }
    faults.RestartOnPreviousImage = value == "on";
    return true;
  }
  if (key == "outage") {
    // ParseCount accepts 0, so 0 is refused here: an outage lasts at least 1 ms.
    if (!ParseCount(value, MaxOutageMs, number) || number == 0) {
      error = quoted + "is not a time from 1 to 600000 ms";
      return false;
    }
    faults.OutageMs = static_cast<int>(number);
    return true;
  }
  return std::nullopt;
}
