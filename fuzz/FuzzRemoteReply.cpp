// Remote reply lines into the interpretation and hex text into the decoder: no crash, no read past the line, and
// a reply changes only what its kind allows.
#include "FrameCodec.h"
#include "FuzzRequire.h"
#include "RemoteFrame.h"
#include "RemoteReply.h"
#include "SettingsWrite.h"
#include "paramDUT.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Random bytes rarely carry a valid checksum; this turns them into a frame that passes the checks, so the decoder
// and the echo check behind them get exercised too. The count may still announce more or fewer bytes.
std::string WellFormedLine(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return {};
  const std::size_t announced = data[0];
  std::vector<std::uint8_t> frame(data + 1, data + size);
  if (frame.size() >= SerialReplyOverhead) {
    frame[3] = static_cast<std::uint8_t>(frame.size());
    frame[4] = static_cast<std::uint8_t>(frame.size() >> 8);
    frame.back() = Crc8(frame.data(), frame.size() - 1);
  }
  const std::size_t count = announced == 0xFF ? frame.size() : announced;
  return "S485=" + std::to_string(count) + ":" + EncodeHex(frame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool wellFormed = data[0] & 1;
  // An exact-size copy, so the sanitizer sees any read past the line.
  const std::string line = wellFormed ? WellFormedLine(data + 1, size - 1)
                                      : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

  ParamDUTWrite settings;
  for (std::uint8_t id : WriteOrder) settings.Mask |= ParamBit(id);
  const std::uint64_t maskBefore = settings.Mask;
  paramDUT params;
  const TRemoteReply reply = InterpretReply(line, settings, params);

  Require((settings.Mask & ~maskBefore) == 0);
  if (reply.Kind != RemoteReplyWriteConfirmed && reply.Kind != RemoteReplyWriteFailed)
    Require(settings.Mask == maskBefore);
  if (reply.Kind == RemoteReplyWriteConfirmed) Require(settings.Mask == 0);
  if (reply.Kind != RemoteReplySettingsRead) Require(params.Present == 0);
  if (reply.Kind == RemoteReplyUnreadable) Require(reply.Text.empty());
  if (reply.Kind == RemoteReplyOther) Require(reply.Text == line);

  std::vector<std::uint8_t> bytes(line.size() / 3);
  const std::size_t written = DecodeHex(line, bytes);
  Require(written <= bytes.size() && written <= line.size() / 2);
  return 0;
}
