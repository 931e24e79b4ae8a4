#pragma once
// The sensor's side of the frame protocol: requests as a sensor reads them and replies as it writes them.
// Qt-free, like the configurator's own codec that builds the requests and checks the replies.

#include "FrameCodec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One request as a sensor sees it, whatever layout carried it.
struct TSimRequest {
  int LinkKind = LinkSerial;
  std::uint8_t Address = 0;  // serial layout only; BLE frames carry none
  std::uint8_t Command = 0;
  TPassword Password{};            // the password field of 242 to 245; zeros for the other commands
  std::vector<std::uint8_t> Data;  // after the password field, CRC excluded
};

// One reply on its way out. The offsets let a fault find the fields it spoils in any layout.
struct TSimReply {
  std::vector<std::uint8_t> Bytes;  // as they go on the wire; the last byte is the CRC-8 of the others
  int AddressOffset = -1;           // the answering address; -1 when the layout has none
  int CommandOffset = 0;            // the answered command (FD in a search answer)
  int DelayMs = 0;                  // held back this long beyond the line timing (the late-answer fault)
};

// Shortest and longest serial request a sensor takes; anything else in a header is taken for line noise.
constexpr std::size_t SimMinRequestBytes = SerialRequestOverhead;
constexpr std::size_t SimMaxRequestBytes = FrameBufferBytes;
// Reply data that still fits the configurator's 4096-byte receive buffer.
constexpr std::size_t SimMaxReplyDataBytes = FrameBufferBytes - SerialReplyOverhead;
// Any status but 0x80 tells the configurator the command was refused.
constexpr std::uint8_t StatusRefused = 0x01;
// A search answer: 3E, address, FD, CRC-8.
constexpr std::size_t SearchAnswerBytes = 4;

// The length a serial request header announces, from its first 5 bytes; 0 when those bytes are not the start of
// a request (wrong start or type byte, or a length no request can have).
std::size_t SerialRequestLength(std::span<const std::uint8_t> head);

// A whole request frame in the layout of `linkKind`, length and CRC checked; nothing when it does not pass.
std::optional<TSimRequest> ParseRequest(std::span<const std::uint8_t> frame, int linkKind);

// The reply of the sensor at `address` to `request`, in the request's layout, carrying `data` (at most
// SimMaxReplyDataBytes, the rest is cut).
TSimReply BuildReply(const TSimRequest& request, std::uint8_t address, std::span<const std::uint8_t> data);

// The 4-byte answer of the sensor at `address` to a search.
TSimReply BuildSearchAnswer(std::uint8_t address);
