#include "RemoteReply.h"

#include "ByteOrder.h"
#include "FrameCodec.h"
#include "RemoteFrame.h"
#include "SensorParamIds.h"
#include "TranslatableText.h"

#include <optional>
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

// An accepted reply frame; no bytes when the sensor did not answer the remote device.
struct TReplyFrame {
  std::vector<std::uint8_t> Bytes;
  std::size_t Length = 0;  // from the frame's length field, checksum included
};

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

std::optional<TReplyFrame> AcceptReplyFrame(std::string_view line) {
  std::size_t count = 0;
  std::string_view hex;
  if (!ParseReplyHead(line, count, hex)) return std::nullopt;
  if (count == 0) return TReplyFrame{};

  // The announced count is only an upper bound: a line cut short must not pass with zeros in place of its tail.
  TReplyFrame frame{std::vector<std::uint8_t>(count, 0), 0};
  const std::size_t present = DecodeHex(hex, frame.Bytes);
  if (present < SerialReplyOverhead) return std::nullopt;
  frame.Length = GetU16(frame.Bytes.data() + LengthOffset);
  if (frame.Length < SerialReplyOverhead || frame.Length > present) return std::nullopt;
  if (Crc8(frame.Bytes.data(), frame.Length - 1) != frame.Bytes[frame.Length - 1]) return std::nullopt;
  return frame;
}

}  // namespace

std::size_t DecodeHex(std::string_view text, std::span<std::uint8_t> buffer) {
  std::size_t written = 0;
  for (std::size_t pos = 0; written < buffer.size() && text.size() - pos >= 2; pos += 2)
    buffer[written++] = static_cast<std::uint8_t>((HexValue(text[pos]) << 4) | HexValue(text[pos + 1]));
  return written;
}

TRemoteReply InterpretReply(std::string_view replyLine, ParamDUTWrite& settings, paramDUT& params) {
  const std::optional<TReplyFrame> frame = AcceptReplyFrame(replyLine);
  if (!frame) return {};
  if (frame->Bytes.empty()) return {RemoteReplyNoAnswer, PEMU_TRANSLATE_NOOP("RemoteReply", "Датчик не отвечает")};

  const std::uint8_t* data = frame->Bytes.data() + DataOffset;
  const std::size_t dataLength = frame->Length - SerialReplyOverhead;
  if (frame->Bytes[0] == ReplyStart && frame->Bytes[SubCommandOffset] == CMD_READ_PARAMS) {
    DecodeParams(data, dataLength, params);
    return {RemoteReplySettingsRead, PEMU_TRANSLATE_NOOP("RemoteReply", "Настройки считаны")};
  }
  if (frame->Bytes[0] == ReplyStart && frame->Bytes[SubCommandOffset] == CMD_WRITE_PARAMS) {
    // No contact thread here: the echo must not touch a connected sensor's points or password.
    if (CheckWriteEcho(data, dataLength, settings, nullptr))
      return {RemoteReplyWriteConfirmed, PEMU_TRANSLATE_NOOP("RemoteReply", "Настройки записаны")};
    return {RemoteReplyWriteFailed, PEMU_TRANSLATE_NOOP("RemoteReply", "Ошибка записи настроек")};
  }
  return {RemoteReplyOther, std::string(replyLine)};
}

std::string DescribeWriteEcho(std::string_view replyLine) {
  const std::optional<TReplyFrame> frame = AcceptReplyFrame(replyLine);
  if (!frame || frame->Bytes.empty() || frame->Bytes[0] != ReplyStart ||
      frame->Bytes[SubCommandOffset] != CMD_WRITE_PARAMS)
    return {};
  std::string text = PEMU_TRANSLATE_NOOP("RemoteReply", "Записано:");
  const std::size_t end = frame->Length - 1;
  for (std::size_t pos = DataOffset; pos < end;) {
    const std::uint8_t id = frame->Bytes[pos];
    const std::size_t recordLength = ParamRecordLength(id);
    if (recordLength == 0 || recordLength > end - pos) break;
    const std::uint8_t* value = frame->Bytes.data() + pos + 1;
    text += (pos == DataOffset ? " " : ", ") + std::to_string(id) + "=";
    if (id == ParamId::Password)
      text += "********";  // a sensor password is never shown
    else if (recordLength == 2)
      text += std::to_string(value[0]);
    else if (recordLength == 3)
      text += std::to_string(GetU16(value));
    else if (recordLength == 5)
      text += std::to_string(GetU32(value));
    else
      text += EncodeHex(std::span(value, recordLength - 1));
    pos += recordLength;
  }
  return text;
}
