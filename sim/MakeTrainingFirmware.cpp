// pemu-make-eraw OUT VERSION BYTES: writes a valid ".eraw" file whose payload is BYTES bytes of a fixed pattern,
// so a new user can practise an update on the simulator. Run at build time; the file is installed with it.

#include "FirmwareImage.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "Usage: pemu-make-eraw OUT VERSION BYTES\n");
    return 2;
  }
  const std::string version = argv[2];
  const unsigned long payloadBytes = std::stoul(argv[3]);
  std::vector<std::uint8_t> file(8 + version.size() + payloadBytes);
  const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  put(0, static_cast<std::uint32_t>(file.size()), 4);
  put(FirmwareVersionLengthOffset, static_cast<std::uint32_t>(version.size()), 2);
  for (std::size_t i = 0; i < version.size(); ++i) file[8 + i] = static_cast<std::uint8_t>(version[i]);
  for (std::size_t i = 0; i < payloadBytes; ++i) file[8 + version.size() + i] = static_cast<std::uint8_t>(i * 13 + 7);
  put(FirmwareChecksumOffset, FirmwareImageChecksum(file), 2);

  // Checked the way the configurator reads it, so a broken file never ships.
  TFirmwareVersion parsed;
  std::vector<TFirmwareBlock> blocks;
  if (ParseFirmwareImage(file, parsed, blocks) != FirmwareImageOk) {
    std::fprintf(stderr, "pemu-make-eraw: the file made does not parse\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return out.good() ? 0 : 1;
}
