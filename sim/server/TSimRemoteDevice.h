#pragma once
// One remote device: the simulated sensors on its RS-485 bus and the "S485=" command lines it runs there. Each
// line's 0x83 frame goes to the sensor at its address as that sensor would get the request on its own line, and
// the sensor's reply frame comes back as "S485=<n>:<HEX>". Safe to use from any thread.

#include "TSimSensor.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "S485=<frame length>:<reply length>:<300>:<speed>:<frame hex>;" taken apart.
struct TRemoteCommandLine {
  unsigned ReplyLength = 0;
  std::uint32_t Speed = 0;
  std::vector<std::uint8_t> Frame;
};

// Nothing when the text does not have that form, or the frame length is not the hex part's byte count.
std::optional<TRemoteCommandLine> ParseRemoteCommandLine(std::string_view line);

class TSimRemoteDevice {
 public:
  // One pemu-sim default sensor (19200 baud) per address.
  explicit TSimRemoteDevice(const std::vector<std::uint8_t>& addresses);
  TSimRemoteDevice(const TSimRemoteDevice&) = delete;
  TSimRemoteDevice& operator=(const TSimRemoteDevice&) = delete;

  // The first sensor now at `address` (a write can move it); nullptr when there is none.
  TSimSensor* FindSensor(std::uint8_t address);

  // The reply line to one command line; "S485=0:" when no sensor answers (nobody at that address, another
  // speed, a frame that fails its checks, a wrong password). Nothing when the line cannot be parsed.
  std::optional<std::string> RunLine(std::string_view line);

 private:
  std::mutex BusLock;                                // one frame on the bus at a time
  std::vector<std::unique_ptr<TSimSensor>> Sensors;  // fixed at construction
};
