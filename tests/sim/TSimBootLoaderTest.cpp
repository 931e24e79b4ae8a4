// The simulated boot loader's checks, request by request: what it takes, what it refuses, and what a refusal
// leaves behind.

#include "FirmwareUpdateCodec.h"
#include "TSimBootLoader.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TSimRequest Request(std::uint8_t command, std::vector<std::uint8_t> data) {
  TSimRequest request;
  request.Command = command;
  request.Data = std::move(data);
  return request;
}

struct TBootRig {
  TBootRig() {
    version.ParseVersion("PEMU-1.60");
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13);
    state.FirmwareText = "PEMU-1.55";
  }
  std::optional<std::uint8_t> Send(std::uint8_t command, std::vector<std::uint8_t> data) {
    return boot.Answer(Request(command, std::move(data)), state);
  }
  std::optional<std::uint8_t> Header() { return Send(CMD_FW_HEADER, BuildFirmwareHeader(version, image)); }
  std::optional<std::uint8_t> Block(std::size_t offset) {
    return Send(CMD_FW_BLOCK, BuildFirmwareBlock(version, image, offset));
  }
  std::optional<std::uint8_t> Finish() { return Send(CMD_FW_FINISH, BuildFirmwareFinish()); }
  bool InBootLoader() const { return (state.Status & StatusBootLoader) != 0; }

  TSimBootLoader boot;
  paramDUT state;
  TFirmwareVersion version;
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(1009);
};

}  // namespace

TEST(TSimBootLoader, WholeTransfer_restartsWithTheHeadersVersionAndKeepsTheImage) {
  TBootRig rig;
  EXPECT_EQ(rig.Header(), StatusDone);
  EXPECT_TRUE(rig.InBootLoader());
  for (std::size_t offset : {0u, 504u, 1008u}) EXPECT_EQ(rig.Block(offset), StatusDone) << offset;
  EXPECT_EQ(rig.Finish(), StatusDone);
  EXPECT_FALSE(rig.InBootLoader());
  EXPECT_EQ(rig.state.FirmwareText, "PEMU-1.60");
  EXPECT_EQ(rig.boot.InstalledImage(), rig.image);
}

TEST(TSimBootLoader, RefusedRequests_answer0x81AndLeaveTheSensorInItsBootLoader) {
  struct TCase {
    const char* name;
    std::function<std::optional<std::uint8_t>(TBootRig&)> steps;  // the last request's answer
  };
  const TCase cases[] = {
      {"block with a wrong CRC",
       [](TBootRig& rig) {
         rig.Header();
         std::vector<std::uint8_t> block = BuildFirmwareBlock(rig.version, rig.image, 0);
         block.back() ^= 1;
         return rig.Send(CMD_FW_BLOCK, block);
       }},
      {"block out of order",
       [](TBootRig& rig) {
         rig.Header();
         return rig.Block(504);
       }},
      {"block sent twice",
       [](TBootRig& rig) {
         rig.Header();
         rig.Block(0);
         return rig.Block(0);
       }},
      {"block of another version",
       [](TBootRig& rig) {
         rig.Header();
         TFirmwareVersion other;
         other.ParseVersion("PEMU-1.61");
         return rig.Send(CMD_FW_BLOCK, BuildFirmwareBlock(other, rig.image, 0));
       }},
      {"finish before the last block",
       [](TBootRig& rig) {
         rig.Header();
         rig.Block(0);
         rig.Block(504);
         return rig.Finish();
       }},
      {"finish with another code",
       [](TBootRig& rig) {
         rig.Header();
         for (std::size_t offset : {0u, 504u, 1008u}) rig.Block(offset);
         return rig.Send(CMD_FW_FINISH, {'B', 'O', 'O', 'T', 'E', 'X', 'I', 'X'});
       }},
      {"image whose CRC is not the header's",
       [](TBootRig& rig) {
         rig.Header();
         rig.image[1008] ^= 1;
         for (std::size_t offset : {0u, 504u, 1008u}) rig.Block(offset);
         return rig.Finish();
       }},
      {"header for an image over 81920 bytes",
       [](TBootRig& rig) {
         rig.state.Status |= StatusBootLoader;
         rig.image.resize(81921);
         return rig.Header();
       }},
      {"block without a header, in the boot loader",
       [](TBootRig& rig) {
         rig.state.Status |= StatusBootLoader;
         return rig.Block(0);
       }},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.name);
    TBootRig rig;
    EXPECT_EQ(row.steps(rig), SimBootRejected);
    EXPECT_TRUE(rig.InBootLoader());
    EXPECT_EQ(rig.state.FirmwareText, "PEMU-1.55");
    EXPECT_TRUE(rig.boot.InstalledImage().empty());
  }
}

TEST(TSimBootLoader, NormalFirmware_answersNoBlockNorFinish) {
  TBootRig rig;
  EXPECT_EQ(rig.Block(0), std::nullopt);
  EXPECT_EQ(rig.Finish(), std::nullopt);
  EXPECT_FALSE(rig.InBootLoader());
}
