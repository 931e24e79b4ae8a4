#include "RemoteReply.h"

#include "FrameCodec.h"

#include <vector>

namespace {

constexpr std::string_view ReplyPrefix = "S485=";

// Offsets of the reply frame as this side reads it; bytes 1, 2 and 5 are not looked at.
constexpr std::size_t LengthOffset = 3;
constexpr std::size_t SubCommandOffset = 6;
constexpr std::size_t DataOffset = 7;

std::uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return 0;
}

// "S485=<n>:" at the start of the line; n is a plain decimal count below the limit. Sets `hex` to the text after
// the colon.
bool ParseReplyHead(std::string_view line, std::size_t& count, std::string_view& hex) {
  if (!line.starts_with(ReplyPrefix)) return false;
  std::size_t pos = ReplyPrefix.size();
  std::size_t value = 0;
  const std::size_t digitsAt = pos;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
    value = value * 10 + static_cast<std::size_t>(line[pos] - '0');
    if (value >= RemoteReplyLimitBytes) return false;
    ++pos;
  }
  if (pos == digitsAt || pos >= line.size() || line[pos] != ':') return false;
  count = value;
  hex = line.substr(pos + 1);
  return true;
}

}  // namespace

std::size_t DecodeHex(std::string_view text, std::span<std::uint8_t> buffer) {
  std::size_t written = 0;
  for (std::size_t pos = 0; written < buffer.size() && text.size() - pos >= 2; pos += 2)
    buffer[written++] = static_cast<std::uint8_t>((HexValue(text[pos]) << 4) | HexValue(text[pos + 1]));
  return written;
}

TRemoteReply InterpretReply(std::string_view replyLine, ParamDUTWrite& settings, paramDUT& params) {
  std::size_t count = 0;
  std::string_view hex;
  if (!ParseReplyHead(replyLine, count, hex)) return {};
  if (count == 0) return {RemoteReplyNoAnswer, "Датчик не отвечает"};

  // The announced count is only an upper bound: a line cut short must not pass with zeros in place of its tail.
  std::vector<std::uint8_t> frame(count, 0);
  const std::size_t present = DecodeHex(hex, frame);
  if (present < SerialReplyOverhead) return {};
  const std::size_t length = static_cast<std::size_t>(frame[LengthOffset] | (frame[LengthOffset + 1] << 8));
  if (length < SerialReplyOverhead || length > present) return {};
  if (Crc8(frame.data(), length - 1) != frame[length - 1]) return {};

  const std::uint8_t* data = frame.data() + DataOffset;
  const std::size_t dataLength = length - SerialReplyOverhead;
  if (frame[0] == ReplyStart && frame[SubCommandOffset] == CMD_READ_PARAMS) {
    DecodeParams(data, dataLength, params);
    return {RemoteReplySettingsRead, "Настройки считаны"};
  }
  if (frame[0] == ReplyStart && frame[SubCommandOffset] == CMD_WRITE_PARAMS) {
    // No contact thread here: the echo must not touch a connected sensor's points or password.
    if (CheckWriteEcho(data, dataLength, settings, nullptr)) return {RemoteReplyWriteConfirmed, "Настройки записаны"};
    return {RemoteReplyWriteFailed, "Ошибка записи настроек"};
  }
  return {RemoteReplyOther, std::string(replyLine)};
}
