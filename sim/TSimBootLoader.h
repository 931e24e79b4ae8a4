#pragma once
// The simulated sensor's boot loader: takes a firmware image through commands 2 (header), 6 (blocks) and
// 254 (finish), checks every CRC, and on an accepted finish restarts the sensor with the image's version text.
// A sensor in its normal firmware also takes the header: that is what sends it into the boot loader.
//
// The owning TSimSensor calls Answer under its own lock with its parameters; the knobs and the read-outs may be
// called from any thread.

#include "SimFirmwareFaults.h"
#include "SimFrameCodec.h"
#include "paramDUT.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// First reply byte of a boot-loader command that was refused (0x80 is "done").
constexpr std::uint8_t SimBootRejected = 0x81;

class TSimBootLoader {
 public:
  // The status byte to answer commands 2, 6 and 254 with, or nothing when the sensor stays silent. `state` is the
  // sensor's parameters: the boot loader sets and clears its Status bit 0 and sets the firmware text.
  std::optional<std::uint8_t> Answer(const TSimRequest& request, paramDUT& state);

  // After a finish that was accepted the sensor answers nothing at all, as if the new firmware did not start.
  void SetSilentAfterFinish(bool on);
  // The bench faults of the next updates (power and line cuts, a restart on the previous image).
  void SetFaults(const TSimFirmwareFaults& faults);
  // True while no request reaches the sensor: silent after a finish, or inside a power or line cut. The first
  // call after a power cut has passed brings the sensor back in its boot loader with its image erased.
  bool Unreachable(paramDUT& state);
  // The block with this index (offset / 504) is refused the next time it comes, once.
  void RejectBlock(std::size_t index);
  // The next header is refused, once.
  void RejectHeader();

  // The image of the last accepted finish; empty before one.
  std::vector<std::uint8_t> InstalledImage() const;
  // Blocks (command 6) the boot loader has accepted since it started.
  std::size_t BlocksAccepted() const;
  // Requests with `command` (2, 6 or 254) that reached the boot loader, accepted or not.
  std::size_t Requests(std::uint8_t command) const;

 private:
  std::uint8_t Header(const std::vector<std::uint8_t>& data, paramDUT& state);
  std::optional<std::uint8_t> Block(const std::vector<std::uint8_t>& data);
  std::optional<std::uint8_t> Finish(const std::vector<std::uint8_t>& data, paramDUT& state);
  // Starts a cut of Faults.OutageMs; a power cut also loses the image when the sensor comes back.
  void StartOutage(bool powerLost);

  mutable std::mutex Lock;
  bool Transfer = false;  // a header was accepted and no finish yet
  std::array<std::uint8_t, 16> VersionField{};
  std::uint32_t ImageSize = 0;
  std::uint32_t ImageCrc = 0;
  std::vector<std::uint8_t> Image;  // the blocks so far, in order
  std::vector<std::uint8_t> Installed;
  std::optional<std::size_t> RejectIndex;
  bool RejectNextHeader = false;
  bool SilentAfterFinish = false;
  bool Muted = false;
  TSimFirmwareFaults Faults;
  std::optional<std::chrono::steady_clock::time_point> OutageEnd;
  bool PowerLost = false;  // the running outage is a power cut
  std::size_t Accepted = 0;
  std::array<std::size_t, 3> Counts{};  // headers, blocks, finishes
};
