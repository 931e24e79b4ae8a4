#pragma once
// Sensor reply frames and reply lines as a remote device passes them on.

#include "FrameCodec.h"
#include "RemoteFrame.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// A reply frame with a correct length and checksum.
inline std::vector<std::uint8_t> ReplyFrame(std::uint8_t subCommand, const std::vector<std::uint8_t>& data,
                                            std::uint8_t start = ReplyStart) {
  const std::size_t length = SerialReplyOverhead + data.size();
  std::vector<std::uint8_t> frame(length);
  const std::uint8_t header[] = {
      start, 5, ReplyType, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), 0, subCommand};
  std::copy(std::begin(header), std::end(header), frame.begin());
  std::copy(data.begin(), data.end(), frame.begin() + 7);
  frame[length - 1] = Crc8(frame.data(), length - 1);
  return frame;
}

inline std::string ReplyLine(const std::vector<std::uint8_t>& frame) {
  return "S485=" + std::to_string(frame.size()) + ":" + EncodeHex(frame);
}
