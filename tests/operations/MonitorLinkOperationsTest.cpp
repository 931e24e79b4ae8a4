// The monitor-link write: the record built from the panel's values, and its write end to end.
#include "MonitorLinkOperations.h"

#include "TOperationRig.h"

#include <gtest/gtest.h>

TEST(MonitorLinkWrite, RecordFromPanelValues) {
  struct BuildCase {
    const char* name;
    bool pinEnabled;
    const char* pin;
    bool oldFormat;
    TMonitorLinkError error;
    std::uint64_t mask;
    std::uint8_t flags;  // as parameter 48 carries them
  };
  // The flags in parameter 48 put PIN enabled in bit 0 and old format in bit 1. The rows give 1,
  // 3, 2 and 0 for the four combinations. A PIN must be exactly four Latin letters or digits, and
  // it is only checked when the PIN is enabled.
  const BuildCase cases[] = {
      {"PIN required", true, "ab12", false, MonitorLinkOk, ParamBit(47) | ParamBit(48), 1},
      {"PIN required, old format", true, "Z9z0", true, MonitorLinkOk, ParamBit(47) | ParamBit(48), 3},
      {"no PIN, old format: only the flags", false, "", true, MonitorLinkOk, ParamBit(48), 2},
      {"no PIN: its text is not looked at", false, "?", false, MonitorLinkOk, ParamBit(48), 0},
      {"three characters", true, "ab1", false, MonitorLinkPinLength, 0, 0},
      {"five characters", true, "ab123", false, MonitorLinkPinLength, 0, 0},
      {"Cyrillic letter", true, "ab1ж", false, MonitorLinkPinChars, 0, 0},
      {"punctuation", true, "ab-1", false, MonitorLinkPinChars, 0, 0},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParamDUTWrite record;
    record.Mask = 0xFF;  // an error must leave the record alone
    EXPECT_EQ(BuildMonitorLinkWrite(9, c.pinEnabled, c.pin, c.oldFormat, record), c.error);
    if (c.error != MonitorLinkOk) {
      EXPECT_EQ(record.Mask, 0xFFu);
      continue;
    }
    EXPECT_EQ(record.Mask, c.mask);
    EXPECT_EQ(record.Address, 9);
    std::array<std::uint8_t, MaxWriteListBytes> list{};
    // With a PIN, the list holds 47 with its four characters and then 48 with the flags byte: 1 +
    // 4 + 1 + 1 = 7 bytes. Without a PIN, only the last two bytes are written.
    const std::size_t length = BuildWriteList(record, list);
    ASSERT_GE(length, 2u);
    EXPECT_EQ(list[length - 2], 48);
    EXPECT_EQ(list[length - 1], c.flags);
    if (c.mask & ParamBit(47)) {
      ASSERT_EQ(length, 7u);
      EXPECT_EQ(list[0], 47);
      EXPECT_EQ(std::string(list.begin() + 1, list.begin() + 5), c.pin);
    }
  }
}

TEST(MonitorLinkWrite, WrittenAndReadBack_addressUnchanged) {
  TSimSensorConfig config;
  config.Address = 4;
  config.Settings.Address = 4;
  TOperationRig rig(config);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  auto record = std::make_unique<ParamDUTWrite>();
  // The record takes the sensor's current address, so the write must leave the sensor where it is:
  // no address 4 event appears afterwards.
  ASSERT_EQ(BuildMonitorLinkWrite(rig.Dut().CurrentAddress(), true, "Pq42", true, *record), MonitorLinkOk);
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
  ASSERT_TRUE(rig.WaitForStatus("Настройки записаны"));
  EXPECT_EQ(rig.Dut().CurrentAddress(), 4);
  EXPECT_EQ(rig.Events.Count("address 4"), 0u);

  rig.Dut().Post(WM_DUT_READ_SETTINGS);
  ASSERT_TRUE(rig.WaitForStatus("Настройки считаны"));
  // Reading the settings back must show the PIN and both flags as they were written.
  const paramDUT shown = rig.Events.LastApplied();
  EXPECT_EQ(shown.Pin, "Pq42");
  EXPECT_TRUE(shown.PinEnabled);
  EXPECT_TRUE(shown.OldFormat);
}
