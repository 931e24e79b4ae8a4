// Reply frames of both layouts, from any address pair.
#include "FrameCodec.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Only the low bit picks the link kind, so every input tries one of the two layouts.
  const int linkKind = data[0] & 1;
  const std::uint8_t currentAddress = data[1];
  const std::uint8_t altAddress = data[2];
  std::vector<std::uint8_t> received(data + 3, data + size);
  std::uint8_t command = 0;
  const int result = CheckReply(linkKind, received, currentAddress, altAddress, command);
  // A result larger than the received frame traps, so libFuzzer keeps the input.
  if (result > static_cast<int>(received.size())) __builtin_trap();
  return 0;
}
