// The pemu-sim program as a developer runs it: started with a link name, used as a serial port, ended by a signal.

#include "TChildProgram.h"
#include "TSimTestPort.h"

#include <gtest/gtest.h>

#include "paramDUT.h"

#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(PemuSimProgram, DefaultSensorOnALinkInTheRuntimeFolder_answersAndSigtermRemovesTheLink) {
  char pattern[] = "/tmp/pemu-sim-run-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path link = dir / "line";

  // A bare name lies in the user's runtime folder.
  TChildProgram sim(PEMU_SIM_PROGRAM, {"--link", "line"}, {"XDG_RUNTIME_DIR=" + dir.string()});
  ASSERT_TRUE(sim.Started());
  const std::string slave = sim.ReadLine();
  sim.CloseOutput();
  ASSERT_FALSE(slave.empty());
  EXPECT_EQ(fs::read_symlink(link), slave);

  {
    TSimTestPort port(link.string());
    ASSERT_TRUE(port.IsOpen());
    TBytes data;
    ASSERT_GT(port.Transact(1, CMD_READ_PARAMS, {11, 12, 10}, 1000, data), 0);
    paramDUT decoded;
    DecodeParams(data.data(), data.size(), decoded);
    EXPECT_EQ(decoded.FirmwareText, "PEMU-1.55");
    EXPECT_EQ(decoded.HardwareType, 40001u);
    EXPECT_NE(decoded.SerialNumber, 0u);

    // A client still attached does not hold the program up.
    EXPECT_EQ(sim.Finish(SIGTERM), 0);
  }
  EXPECT_FALSE(fs::is_symlink(link));
  fs::remove_all(dir);
}

TEST(PemuSimProgram, BadOptionEndsWithUsageAndStatus2) {
  TChildProgram sim(PEMU_SIM_PROGRAM, {"--sensor=speed=12"}, {});
  EXPECT_EQ(sim.Finish(0), 2);
}

}  // namespace
