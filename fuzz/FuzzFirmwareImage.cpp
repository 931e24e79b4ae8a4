// ".eraw" images and reset codes, both typed or picked by the user.
#include "FirmwareImage.h"
#include "PasswordCodec.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

void CheckImage(std::span<const std::uint8_t> file) {
  TFirmwareVersion version;
  std::vector<TFirmwareBlock> blocks;
  if (ParseFirmwareImage(file, version, blocks) != FirmwareImageOk) {
    if (!blocks.empty() || !version.name.empty()) __builtin_trap();  // a refused file changes nothing
    return;
  }
  if (blocks.size() != 1 || blocks[0].Size() > file.size() || version.name.empty()) __builtin_trap();
  // The payload is the file's tail, byte for byte.
  const auto payload = blocks[0].Data();
  if (!std::equal(payload.begin(), payload.end(), file.end() - static_cast<std::ptrdiff_t>(payload.size())))
    __builtin_trap();
  (void)version.VersionText();
  (void)version.DateText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckImage({data, size});

  // Random bytes almost never carry a matching length and checksum; mend both so the fields behind them get
  // exercised too. The date flag is kept from the input.
  if (size >= 6) {
    std::vector<std::uint8_t> file(data, data + size);
    const std::uint32_t length = static_cast<std::uint32_t>(size) | (file[3] & 0x80u) << 24;
    for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(length >> (8 * i));
    const std::uint16_t checksum = FirmwareImageChecksum(file);
    file[4] = static_cast<std::uint8_t>(checksum);
    file[5] = static_cast<std::uint8_t>(checksum >> 8);
    CheckImage(file);
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (ParseResetCode(text) && size != ResetCodeDigits) __builtin_trap();
  (void)ParseFirmwareDate(text);
  return 0;
}
