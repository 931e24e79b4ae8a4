/*
 * Simulates a sensor's firmware-update handler. Answer counts each header, block and finish
 * request and dispatches it: Header opens a transfer and puts the sensor into its boot loader,
 * Block appends in-order blocks after checking their version field, bounds and CRC, and Finish
 * checks the whole image and restarts the sensor with it. All state, including armed faults and
 * one-shot refusals, sits behind Lock, and the private steps and StartOutage rely on Answer
 * already holding it. An outage started here ends only through Unreachable, which also erases the
 * image after a power cut.
 */
#include "TSimBootLoader.h"

#include "ByteOrder.h"
#include "Cp1251.h"
#include "FirmwareUpdateCodec.h"

#include <algorithm>
#include <utility>

namespace {

// Maps the three update commands to Counts slots; -1 keeps every other command out of the counts.
int CountSlot(std::uint8_t command) {
  switch (command) {
    case CMD_FW_HEADER: return 0;
    case CMD_FW_BLOCK: return 1;
    case CMD_FW_FINISH: return 2;
    default: return -1;
  }
}

}  // namespace

std::optional<std::uint8_t> TSimBootLoader::Answer(const TSimRequest& request, paramDUT& state) {
  std::lock_guard<std::mutex> guard(Lock);
  // A muted sensor neither answers nor counts the request.
  if (Muted) return std::nullopt;
  // Counted before the boot-loader check, so a block sent to the normal firmware still counts.
  if (const int slot = CountSlot(request.Command); slot >= 0) ++Counts[static_cast<std::size_t>(slot)];
  switch (request.Command) {
    case CMD_FW_HEADER: return Header(request.Data, state);
    case CMD_FW_BLOCK:
    case CMD_FW_FINISH:
      // The normal firmware does not know these commands; only the boot loader answers them.
      if ((state.Status & StatusBootLoader) == 0) return std::nullopt;
      return request.Command == CMD_FW_BLOCK ? Block(request.Data) : Finish(request.Data, state);
    default: return std::nullopt;
  }
}

// A header always starts a new transfer, so an update that broke off can simply be run again.
std::uint8_t TSimBootLoader::Header(const std::vector<std::uint8_t>& data, paramDUT& state) {
  // The header carries the version field, then the image size, then the image CRC.
  if (data.size() != FirmwareHeaderBytes) return SimBootRejected;
  // Checked after the length, so a header of the wrong length does not use up the one-shot
  // refusal.
  if (RejectNextHeader) {
    RejectNextHeader = false;
    return SimBootRejected;
  }
  const std::uint32_t size = GetU32(data.data() + FirmwareVersionFieldBytes);
  // A zero size, or one larger than the image area, is refused before any state changes, leaving
  // an earlier transfer as it was.
  if (size == 0 || size > ImageAreaBytes) return SimBootRejected;
  std::copy_n(data.begin(), VersionField.size(), VersionField.begin());
  ImageSize = size;
  ImageCrc = GetU32(data.data() + FirmwareVersionFieldBytes + 4);
  Image.clear();
  Transfer = true;
  // Setting the boot-loader bit here is how a sensor in normal firmware enters the boot loader.
  state.Status |= StatusBootLoader;
  return StatusDone;
}

std::optional<std::uint8_t> TSimBootLoader::Block(const std::vector<std::uint8_t>& data) {
  // A block carries the version field, its offset and size, the data, and a four-byte CRC of the
  // data.
  if (!Transfer || data.size() < FirmwareBlockHeaderBytes + 4) return SimBootRejected;
  const std::uint32_t offset = GetU32(data.data() + FirmwareVersionFieldBytes);
  const std::size_t index = offset / FirmwareBlockBytes;
  // The cut fires before any check, so it hits the block with that index whether or not it would
  // be accepted; when both cuts name the same block, the power cut fires and the line cut stays
  // armed for that block's next arrival.
  if (Faults.PowerCutAtBlock == index || Faults.LineCutAtBlock == index) {
    const bool power = Faults.PowerCutAtBlock == index;
    (power ? Faults.PowerCutAtBlock : Faults.LineCutAtBlock).reset();
    StartOutage(power);
    return std::nullopt;
  }
  // With a 1000-byte image and 504-byte blocks, block 0 must be at offset 0 with 504 bytes, and
  // block 1 at offset 504 with at most 496; the offset test runs first, so ImageSize - offset
  // cannot wrap.
  const std::uint32_t size = GetU32(data.data() + FirmwareVersionFieldBytes + 4);
  // Blocks come in order, each where the last one ended.
  if (size == 0 || size > FirmwareBlockBytes || data.size() != FirmwareBlockHeaderBytes + size + 4 ||
      offset != Image.size() || size > ImageSize - offset)
    return SimBootRejected;
  // Each block must repeat the version field the header carried.
  if (!std::equal(VersionField.begin(), VersionField.end(), data.begin())) return SimBootRejected;
  const auto bytes = std::span<const std::uint8_t>(data).subspan(FirmwareBlockHeaderBytes, size);
  if (FirmwareCrc(bytes) != GetU32(data.data() + FirmwareBlockHeaderBytes + size)) return SimBootRejected;
  // The one-shot refusal comes after all checks, so a resent copy of the same block is then
  // accepted.
  if (RejectIndex && *RejectIndex == offset / FirmwareBlockBytes) {
    RejectIndex.reset();
    return SimBootRejected;
  }
  Image.insert(Image.end(), bytes.begin(), bytes.end());
  ++Accepted;
  return StatusDone;
}

std::optional<std::uint8_t> TSimBootLoader::Finish(const std::vector<std::uint8_t>& data, paramDUT& state) {
  // Either cut at finish fires before the finish is checked and disarms both; the image is lost
  // only when the power cut was armed.
  if (Faults.PowerCutAtFinish || Faults.LineCutAtFinish) {
    StartOutage(std::exchange(Faults.PowerCutAtFinish, false));
    Faults.LineCutAtFinish = false;
    return std::nullopt;
  }
  const bool codeRight = std::equal(data.begin(), data.end(), FirmwareFinishCode.begin(), FirmwareFinishCode.end());
  // The finish code must match exactly, and the image must be complete and match the header's CRC.
  if (!Transfer || !codeRight || Image.size() != ImageSize || FirmwareCrc(Image) != ImageCrc) return SimBootRejected;
  // The finish is acknowledged, then power fails: when the sensor returns, Unreachable leaves it
  // in its boot loader with nothing installed.
  if (std::exchange(Faults.PowerCutInRestart, false)) {
    StartOutage(true);
    return StatusDone;
  }
  Transfer = false;
  // Installed and the firmware text stay those of the earlier image.
  if (std::exchange(Faults.RestartOnPreviousImage, false)) {
    // The old firmware starts again, as if the boot loader had not switched to the new image.
    Image.clear();
    state.Status &= ~StatusBootLoader;
    return StatusDone;
  }
  // The restart: the new firmware reports the version text the header carried.
  const auto end = std::find(VersionField.begin(), VersionField.end(), std::uint8_t{0});
  state.FirmwareText = FromCp1251(std::string(VersionField.begin(), end));
  state.Status &= ~StatusBootLoader;
  Installed = std::move(Image);
  Image.clear();
  // With SilentAfterFinish set, Answer and Unreachable treat the sensor as gone from now on.
  Muted = SilentAfterFinish;
  // A line cut here keeps the new image; the sensor is only out of reach for Faults.OutageMs.
  if (std::exchange(Faults.LineCutInRestart, false)) StartOutage(false);
  return StatusDone;
}

void TSimBootLoader::SetSilentAfterFinish(bool on) {
  std::lock_guard<std::mutex> guard(Lock);
  SilentAfterFinish = on;
  // Turning it off also ends a silence already in force.
  if (!on) Muted = false;
}

void TSimBootLoader::SetFaults(const TSimFirmwareFaults& faults) {
  std::lock_guard<std::mutex> guard(Lock);
  Faults = faults;
}

bool TSimBootLoader::Unreachable(paramDUT& state) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Muted) return true;
  if (!OutageEnd) return false;
  if (std::chrono::steady_clock::now() < *OutageEnd) return true;
  // The first call after the outage ends clears it; after a line cut the transfer stays as it was,
  // so the update can go on.
  OutageEnd.reset();
  if (std::exchange(PowerLost, false)) {
    // Powered up with the image area erased: only the boot loader can run.
    state.Status |= StatusBootLoader;
    Transfer = false;
    Image.clear();
    Installed.clear();
  }
  return false;
}

void TSimBootLoader::StartOutage(bool powerLost) {
  // Callers already hold Lock.
  OutageEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(Faults.OutageMs);
  PowerLost = powerLost;
}

void TSimBootLoader::RejectBlock(std::size_t index) {
  std::lock_guard<std::mutex> guard(Lock);
  RejectIndex = index;
}

void TSimBootLoader::RejectHeader() {
  std::lock_guard<std::mutex> guard(Lock);
  RejectNextHeader = true;
}

std::vector<std::uint8_t> TSimBootLoader::InstalledImage() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Installed;
}

std::size_t TSimBootLoader::BlocksAccepted() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Accepted;
}

std::size_t TSimBootLoader::Requests(std::uint8_t command) const {
  std::lock_guard<std::mutex> guard(Lock);
  const int slot = CountSlot(command);
  return slot < 0 ? 0 : Counts[static_cast<std::size_t>(slot)];
}
