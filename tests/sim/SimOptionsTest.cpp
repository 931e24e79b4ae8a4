/*
 * Checks how the simulator's options reach a TSimSetup. A comma-separated sensor spec fills one
 * TSimSensorConfig, including its settings, firmware faults and lost replies. A config text gives
 * global settings first, then one [sensor] section per sensor. The command line joins a config
 * file's sensors with --sensor options in the order given. Refusals are checked by their error
 * text, which must name the key, line or option at fault.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

TEST(SimOptions, SensorSpec_setsEachKeysField) {
  TSimSensorConfig config;
  std::string error;
  // A space after a comma is allowed, as in ", speed=9600".
  ASSERT_TRUE(ParseSensorSpec(
      "address=7, speed=9600,stopbits=2,serial=7654321,fw=PEMU-1.36,type=40002,caps=0x540,password=qwerty12,"
      "boot=on,protocol=1,full=1000,empty=3000,average=20,levelfull=1023,levelempty=10,freqfull=3000,"
      "freqempty=100,analogfull=10000,analogempty=0,bt=1,btid=ДАТЧИК1,error=131",
      config, error))
      << error;
  EXPECT_EQ(config.Address, 7);
  EXPECT_EQ(config.Speed, 9600u);
  // stopbits=2 sets TwoStopBits and also clears OneStopBit.
  EXPECT_FALSE(config.OneStopBit);
  EXPECT_TRUE(config.TwoStopBits);
  EXPECT_EQ(config.SerialNumber, 7654321u);
  EXPECT_EQ(config.FirmwareText, "PEMU-1.36");
  EXPECT_EQ(config.HardwareType, 40002u);
  EXPECT_EQ(config.Capabilities, 0x540u);
  EXPECT_EQ(config.Password, "qwerty12");
  EXPECT_TRUE(config.BootMode);
  const paramDUT& s = config.Settings;
  EXPECT_EQ(s.Protocol, 1);
  EXPECT_EQ(s.FullTank, 1000u);
  EXPECT_EQ(s.EmptyTank, 3000u);
  EXPECT_EQ(s.AverageTime, 20);
  EXPECT_EQ(s.LevelFull, 1023);
  EXPECT_EQ(s.LevelEmpty, 10);
  EXPECT_EQ(s.FreqFull, 3000);
  EXPECT_EQ(s.FreqEmpty, 100);
  EXPECT_EQ(s.AnalogFull, 10000);
  EXPECT_EQ(s.AnalogEmpty, 0);
  EXPECT_EQ(s.Bluetooth, 1);
  EXPECT_EQ(s.BtIdent, "ДАТЧИК1");
  // error=131 lands in bits 16 to 23 of Status, while the top byte keeps the default settings'
  // value.
  EXPECT_EQ((s.Status >> 16) & 0xFF, 131u);
  EXPECT_EQ(s.Status >> 24, DefaultSimSettings().Status >> 24);  // the processor load is kept
}

TEST(SimOptions, SensorSpec_firmwareFaults) {
  struct TCase {
    const char* Spec;
    TSimFirmwareFaults Expected;
  };
  // Designated initializers leave the other fault fields at their defaults, so each case also
  // shows that its key sets no other field.
  const TCase cases[] = {
      {"powercut=2", {.PowerCutAtBlock = 2}},
      {"powercut=finish", {.PowerCutAtFinish = true}},
      {"powercut=restart,outage=250", {.PowerCutInRestart = true, .OutageMs = 250}},
      {"linecut=0", {.LineCutAtBlock = 0}},
      {"linecut=finish", {.LineCutAtFinish = true}},
      {"linecut=restart", {.LineCutInRestart = true}},
      {"oldimage=on", {.RestartOnPreviousImage = true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Spec);
    TSimSensorConfig config;
    std::string error;
    ASSERT_TRUE(ParseSensorSpec(c.Spec, config, error)) << error;
    const TSimFirmwareFaults& got = config.FirmwareFaults;
    EXPECT_EQ(got.PowerCutAtBlock, c.Expected.PowerCutAtBlock);
    EXPECT_EQ(got.PowerCutAtFinish, c.Expected.PowerCutAtFinish);
    EXPECT_EQ(got.PowerCutInRestart, c.Expected.PowerCutInRestart);
    EXPECT_EQ(got.LineCutAtBlock, c.Expected.LineCutAtBlock);
    EXPECT_EQ(got.LineCutAtFinish, c.Expected.LineCutAtFinish);
    EXPECT_EQ(got.LineCutInRestart, c.Expected.LineCutInRestart);
    EXPECT_EQ(got.RestartOnPreviousImage, c.Expected.RestartOnPreviousImage);
    EXPECT_EQ(got.OutageMs, c.Expected.OutageMs);
  }
}

TEST(SimOptions, SensorSpec_badEntriesAreRefusedWithTheirKey) {
  struct TCase {
    const char* Spec;
    const char* ErrorMentions;
  };
  // Passwords must have exactly eight characters, so "short" and "ninechars" both fail; oldimage
  // accepts "on" but not "1"; outage must be above 0.
  const TCase cases[] = {
      {"address=255", "address"},
      {"address=-1", "address"},
      {"address=7x", "address"},
      {"speed=4800", "speed"},
      {"stopbits=3", "stopbits"},
      {"serial=4294967296", "serial"},
      {"fw=PEMU-1.55-much-too-long", "fw"},
      {"password=short", "password"},
      {"password=ninechars", "password"},
      {"average=0", "average"},
      {"freqfull=99", "freqfull"},
      {"analogempty=10001", "analogempty"},
      {"boot=maybe", "boot"},
      {"colour=red", "colour"},
      {"address", "address"},
      {"caps=0x", "caps"},
      {"powercut=163", "powercut"},
      {"powercut=later", "powercut"},
      {"linecut=", "linecut"},
      {"oldimage=1", "oldimage"},
      {"outage=0", "outage"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Spec);
    TSimSensorConfig config;
    std::string error;
    EXPECT_FALSE(ParseSensorSpec(c.Spec, config, error));
    // Only the key must appear in the message, so its wording may change around it.
    EXPECT_NE(error.find(c.ErrorMentions), std::string::npos) << error;
  }
}

TEST(SimOptions, SensorSpec_lostRepliesQueueInOrder) {
  TSimSensorConfig config;
  std::string error;
  // Each lose= entry appends a silence fault in order; "@244" limits it to that command, and
  // without it Command is -1.
  ASSERT_TRUE(ParseSensorSpec("lose=1@244,lose=2", config, error)) << error;
  ASSERT_EQ(config.Faults.size(), 2u);
  EXPECT_EQ(config.Faults[0].Kind, SimFaultSilence);
  EXPECT_EQ(config.Faults[0].Replies, 1);
  EXPECT_EQ(config.Faults[0].Command, 244);
  EXPECT_EQ(config.Faults[1].Replies, 2);
  EXPECT_EQ(config.Faults[1].Command, -1);
  // A count of 0, a command above 255, or an empty count or command is refused.
  for (const char* bad : {"lose=0", "lose=1@256", "lose=@244", "lose=1@", "lose=x"}) {
    SCOPED_TRACE(bad);
    TSimSensorConfig untouched;
    EXPECT_FALSE(ParseSensorSpec(bad, untouched, error));
    EXPECT_NE(error.find("lose"), std::string::npos) << error;
  }
}

TEST(SimOptions, ConfigText_globalsThenOneSectionPerSensor) {
  TSimSetup setup;
  std::string error;
  ASSERT_TRUE(
      ParseConfigText("# two sensors\n"
                      "wire-time = yes\r\n"
                      "link = /tmp/pemu-line\n"
                      "\n"
                      "[sensor]\n"
                      "address = 3\n"
                      "; a comment\n"
                      "[sensor]\n"
                      "address=9\n"
                      "speed=38400",
                      setup, error))
      << error;
  EXPECT_TRUE(setup.WireTime);
  EXPECT_EQ(setup.LinkPath, "/tmp/pemu-line");
  ASSERT_EQ(setup.Sensors.size(), 2u);
  EXPECT_EQ(setup.Sensors[0].Address, 3);
  // No speed is given for this sensor, so 19200 comes from the defaults.
  EXPECT_EQ(setup.Sensors[0].Speed, 19200u);
  EXPECT_EQ(setup.Sensors[1].Address, 9);
  EXPECT_EQ(setup.Sensors[1].Speed, 38400u);
}

TEST(SimOptions, ConfigText_errorsNameTheirLine) {
  struct TCase {
    const char* Text;
    const char* Error;
  };
  const TCase cases[] = {
      {"[sensor]\naddress = 300\n", "line 2: address"}, {"address = 3\n", "line 1: unknown setting \"address\""},
      {"\n[tank]\n", "line 2: unknown section"},        {"[sensor]\n\nspeed 9600\n", "line 3:"},
      {"wire-time = sometimes", "line 1: wire-time"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TSimSetup setup;
    std::string error;
    EXPECT_FALSE(ParseConfigText(c.Text, setup, error));
    // rfind with position 0 returns 0 only when the error starts with the expected text.
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
  }
}

TEST(SimOptions, CommandLine_sensorsFromFileAndOptionsInOrder) {
  char path[] = "/tmp/pemu-sim-config-XXXXXX";
  // mkstemp creates the file; its descriptor is closed and the file is written again through a
  // stream.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "[sensor]\naddress=2\n";

  TSimSetup setup;
  std::string error;
  // Both "--sensor=value" and "--sensor value" are accepted; the file's sensor comes first, then
  // the options in order, as the addresses 2 and 5 and the third speed show.
  ASSERT_TRUE(ParseCommandLine({"--config", path, "--sensor=address=5", "--sensor", "address=6,speed=57600", "--link",
                                "/tmp/x", "--wire-time", "-v"},
                               setup, error))
      << error;
  // The file is removed right after parsing, so the sensors below come from reading it during
  // ParseCommandLine.
  std::remove(path);
  ASSERT_EQ(setup.Sensors.size(), 3u);
  EXPECT_EQ(setup.Sensors[0].Address, 2);
  EXPECT_EQ(setup.Sensors[1].Address, 5);
  EXPECT_EQ(setup.Sensors[2].Speed, 57600u);
  EXPECT_EQ(setup.LinkPath, "/tmp/x");
  EXPECT_TRUE(setup.WireTime);
  EXPECT_TRUE(setup.Verbose);
  EXPECT_FALSE(setup.Help);
}

TEST(SimOptions, CommandLine_mistakesAreRefused) {
  struct TCase {
    std::vector<std::string> Args;
    const char* Error;
  };
  const TCase cases[] = {
      {{"--link"}, "--link needs a value"},
      {{"--sensor", "speed=1"}, "--sensor speed=1: speed"},
      {{"--config", "/nonexistent/pemu.conf"}, "cannot read"},
      {{"--baud", "9600"}, "unknown option --baud"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    TSimSetup setup;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(c.Args, setup, error));
    EXPECT_NE(error.find(c.Error), std::string::npos) << error;
  }
}

}  // namespace
