/*
 * Turns queued faults into changes to a reply's bytes. Spoil takes the head fault under the lock
 * and skips it when its command filter does not match. Otherwise it lets Apply change the reply
 * and counts one reply off that fault.
 */
#include "TSimFaultQueue.h"

#include <algorithm>

namespace {

// No 3E among them, so a client that skips foreign bytes still finds the reply behind them.
const std::vector<std::uint8_t> DefaultNoise = {0x00, 0xFF, 0x55, 0xAA, 0x13};

// Recomputes the last byte as the CRC-8 of all bytes before it, so the spoiled frame still passes
// its check.
void ResealCrc(std::vector<std::uint8_t>& bytes) { bytes.back() = Crc8(bytes.data(), bytes.size() - 1); }

std::size_t TruncatedLength(const TSimFault& fault, std::size_t length) {
  if (fault.KeepBytes > 0 && fault.KeepBytes < length) return fault.KeepBytes;
  // Keep a whole reply header when the frame has one, so the client waits for the rest in vain.
  constexpr std::size_t headerBytes = 5;
  // KeepBytes counts only when it lies between 1 and length - 1. Example: 8 bytes keep max(4, 5) =
  // 5, 20 keep 10, and 3 keep 2.
  return std::max(length / 2, std::min(headerBytes, length - 1));
}

// False when the fault silences the reply.
bool Apply(const TSimFault& fault, TSimReply& reply) {
  std::vector<std::uint8_t>& bytes = reply.Bytes;
  // An empty reply is left as it is and still sent.
  if (bytes.empty()) return true;
  switch (fault.Kind) {
    case SimFaultSilence: return false;
    case SimFaultBadCrc: bytes.back() = static_cast<std::uint8_t>(~bytes.back()); break;
    case SimFaultWrongCommand:
      // Flipping the low bit of the command byte always gives another code. Nothing changes when
      // that byte is the last one.
      if (static_cast<std::size_t>(reply.CommandOffset) + 1 < bytes.size()) {
        bytes[static_cast<std::size_t>(reply.CommandOffset)] ^= 0x01;
        ResealCrc(bytes);
      }
      break;
    case SimFaultTruncate: bytes.resize(TruncatedLength(fault, bytes.size())); break;
    case SimFaultNoise: {
      const std::vector<std::uint8_t>& noise = fault.Noise.empty() ? DefaultNoise : fault.Noise;
      bytes.insert(bytes.begin(), noise.begin(), noise.end());
      // Offsets move with the bytes, so a fault applied afterwards, such as the bus's after the
      // sensor's, still finds the command and address.
      reply.CommandOffset += static_cast<int>(noise.size());
      if (reply.AddressOffset >= 0) reply.AddressOffset += static_cast<int>(noise.size());
      break;
    }
    case SimFaultOtherAddress:
      if (reply.AddressOffset >= 0 && static_cast<std::size_t>(reply.AddressOffset) + 1 < bytes.size()) {
        std::uint8_t& address = bytes[static_cast<std::size_t>(reply.AddressOffset)];
        address =
            fault.Address >= 0 ? static_cast<std::uint8_t>(fault.Address) : static_cast<std::uint8_t>(address + 1);
        ResealCrc(bytes);
      }
      break;
    case SimFaultLate: reply.DelayMs += fault.DelayMs; break;
  }
  return true;
}

}  // namespace

void TSimFaultQueue::Inject(const TSimFault& fault) {
  if (fault.Replies <= 0) return;
  std::lock_guard<std::mutex> guard(Lock);
  Faults.push_back(fault);
}

void TSimFaultQueue::Clear() {
  std::lock_guard<std::mutex> guard(Lock);
  Faults.clear();
}

bool TSimFaultQueue::Empty() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Faults.empty();
}

bool TSimFaultQueue::Spoil(TSimReply& reply) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Faults.empty()) return true;
  TSimFault& fault = Faults.front();
  const std::size_t commandAt = static_cast<std::size_t>(reply.CommandOffset);
  // A fault waiting for another command is neither applied nor counted down.
  if (fault.Command >= 0 && (commandAt >= reply.Bytes.size() || reply.Bytes[commandAt] != fault.Command)) return true;
  const bool send = Apply(fault, reply);
  if (--fault.Replies <= 0) Faults.pop_front();
  return send;
}
