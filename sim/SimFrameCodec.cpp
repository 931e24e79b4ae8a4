/*
 * Reads request frames and writes reply frames for the simulated sensor, in both the serial and
 * BLE layouts. ParseRequest checks the announced length against the frame and the trailing CRC-8.
 * It then splits off the command, the password when the command carries one, and the data.
 * BuildReply lays out the header for the request's layout and appends the data and the CRC. It
 * also records where the address and command sit, so a fault can alter them later.
 */
#include "SimFrameCodec.h"

#include "ByteOrder.h"

#include <algorithm>

namespace {

void AppendCrc(std::vector<std::uint8_t>& frame) { frame.push_back(Crc8(frame.data(), frame.size())); }

}  // namespace

std::size_t SerialRequestLength(std::span<const std::uint8_t> head) {
  // Checks the start byte at 0, the type at 2 and the 16-bit length at 3 and 4, so line noise is
  // dropped before a whole frame is awaited.
  if (head.size() < 5 || head[0] != RequestStart || head[2] != RequestType) return 0;
  const std::size_t length = GetU16(head.data() + 3);
  if (length < SimMinRequestBytes || length > SimMaxRequestBytes) return 0;
  return length;
}

std::optional<TSimRequest> ParseRequest(std::span<const std::uint8_t> frame, int linkKind) {
  const std::size_t overhead = linkKind == LinkBle ? BleRequestOverhead : SerialRequestOverhead;
  // Short frames are refused before fixed offsets such as frame[6] or the command byte are read.
  if (frame.size() < overhead) return std::nullopt;
  TSimRequest request;
  request.LinkKind = linkKind;
  std::size_t length = 0;
  std::size_t commandOffset = 0;
  if (linkKind == LinkBle) {
    // A BLE frame opens with its own 16-bit length and carries no address.
    length = GetU16(frame.data());
    if (frame[6] != RequestType) return std::nullopt;
    commandOffset = 7;
  } else {
    length = SerialRequestLength(frame);
    request.Address = frame[1];
    commandOffset = 9;
  }
  // The announced length must equal the bytes received. A serial header that fails
  // SerialRequestLength yields 0 here and is refused.
  if (length != frame.size() || length < overhead) return std::nullopt;
  if (Crc8(frame.data(), length - 1) != frame[length - 1]) return std::nullopt;

  request.Command = frame[commandOffset];
  std::size_t dataOffset = commandOffset + 1;
  if (CommandCarriesPassword(request.Command)) {
    // A password command needs room for the password between the header and the CRC.
    if (length < overhead + PasswordBytes) return std::nullopt;
    std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(dataOffset), PasswordBytes, request.Password.begin());
    dataOffset += PasswordBytes;
  }
  request.Data.assign(frame.begin() + static_cast<std::ptrdiff_t>(dataOffset), frame.end() - 1);
  return request;
}

TSimReply BuildReply(const TSimRequest& request, std::uint8_t address, std::span<const std::uint8_t> data) {
  // Data beyond SimMaxReplyDataBytes is dropped, so the reply fits the configurator's receive
  // buffer.
  data = data.first(std::min(data.size(), SimMaxReplyDataBytes));
  TSimReply reply;
  std::vector<std::uint8_t>& frame = reply.Bytes;
  if (request.LinkKind == LinkBle) {
    frame.resize(4);
    // The announced length is the layout's fixed overhead plus the data count; with 3 data bytes
    // it is BleReplyOverhead + 3.
    PutU16(frame.data(), BleReplyOverhead + data.size());
    frame[2] = ReplyType;
    frame[3] = request.Command;
    reply.CommandOffset = 3;
  } else {
    frame.resize(7);
    frame[0] = ReplyStart;
    frame[1] = address;
    frame[2] = ReplyType;
    PutU16(frame.data() + 3, SerialReplyOverhead + data.size());
    frame[5] = 0;
    frame[6] = request.Command;
    reply.AddressOffset = 1;
    reply.CommandOffset = 6;
  }
  frame.insert(frame.end(), data.begin(), data.end());
  AppendCrc(frame);
  return reply;
}

TSimReply BuildSearchAnswer(std::uint8_t address) {
  TSimReply reply;
  // A search answer has no length or status, only the start byte, the address, the search command
  // and the CRC.
  reply.Bytes = {ReplyStart, address, CMD_SEARCH};
  AppendCrc(reply.Bytes);
  reply.AddressOffset = 1;
  reply.CommandOffset = 2;
  return reply;
}
