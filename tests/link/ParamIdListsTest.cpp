/*
 * Checks the parameter id lists the contact thread sends: the poll list chosen by capability bits,
 * the settings read list chosen by firmware level and capability bits, the fixed lists, and that
 * every id asked for has a record length in the decoder. Each expected list is written out in
 * full, so the order of the ids is part of what is tested.
 */
#include "ParamIdLists.h"

#include "SensorFeatures.h"
#include "paramDUT.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ids = std::vector<std::uint8_t>;

TEST(ParamIdLists, PollListFollowsCapabilities) {
  struct PollCase {
    const char* name;
    std::uint32_t capabilities;
    Ids expected;
  };
  // Without CapNoInclinometer the list always ends with 7, 31 and 30, whatever CapTemperature
  // says; with it, 7 comes only with CapTemperature. CapDryWet appends 45 in both cases, and all
  // bits set include CapNoInclinometer.
  const std::vector<PollCase> cases = {
      {"nothing known yet: inclinometer assumed", 0, {8, 9, 13, 32, 22, 7, 31, 30}},
      {"no inclinometer, dry/wet", CapNoInclinometer | CapDryWet, {8, 9, 13, 32, 22, 45}},
      {"no inclinometer, temperature", CapNoInclinometer | CapTemperature, {8, 9, 13, 32, 22, 7}},
      {"no inclinometer, no temperature", CapNoInclinometer, {8, 9, 13, 32, 22}},
      {"temperature bit alone is ignored", CapTemperature, {8, 9, 13, 32, 22, 7, 31, 30}},
      {"inclinometer and dry/wet", CapDryWet, {8, 9, 13, 32, 22, 7, 31, 30, 45}},
      {"every bit", 0xFFFFFFFFu, {8, 9, 13, 32, 22, 7, 45}},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildPollIdList(c.capabilities), c.expected);
  }
}

TEST(ParamIdLists, SettingsReadListFollowsFirmwareAndCapabilities) {
  struct ReadCase {
    const char* name;
    int firmwareLevel;
    std::uint32_t capabilities;
    Ids expected;
  };
  // Traced from the cases: level 136 adds 35, 150 adds 41, 152 with Bluetooth adds 44, and 154
  // with dry/wet adds 42 and 43, while 155 drops 35 and adds 46, 47 and 48. Bit 0x40 or 0x80 swaps
  // 16 and 17 for 39 and 40, and CapBluetooth puts 23 after 18; level 0 gets only the base list
  // plus 23.
  const std::vector<ReadCase> cases = {
      {"old firmware, frequency output", 128, 0, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18}},
      {"1.35 stays below the level range", 135, 0, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18}},
      {"1.36 reads the level range code", 136, 0, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 35}},
      {"analog output 5 V", 136, 0x40, {0, 1, 2, 3, 4, 5, 6, 14, 39, 40, 26, 34, 18, 35}},
      {"analog output 10 V", 136, 0x80, {0, 1, 2, 3, 4, 5, 6, 14, 39, 40, 26, 34, 18, 35}},
      {"1.50 adds automatic output", 150, 0, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 35, 41}},
      {"1.51 with Bluetooth: no identifier yet",
       151,
       CapBluetooth,
       {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 23, 35, 41}},
      {"1.52 with Bluetooth reads the identifier",
       152,
       CapBluetooth,
       {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 23, 35, 41, 44}},
      {"1.54 with dry/wet", 154, CapDryWet, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 35, 41, 42, 43}},
      {"1.55 with dry/wet", 155, CapDryWet, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 41, 42, 43, 46, 47, 48}},
      {"1.55 without dry/wet", 155, 0, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 41, 46, 47, 48}},
      {"default level, Bluetooth, dry/wet, analog",
       DefaultFirmwareLevel,
       CapBluetooth | CapDryWet | 0x40,
       {0, 1, 2, 3, 4, 5, 6, 14, 39, 40, 26, 34, 18, 23, 41, 42, 43, 44, 46, 47, 48}},
      {"unknown level 0", 0, CapBluetooth | CapDryWet, {0, 1, 2, 3, 4, 5, 6, 14, 16, 17, 26, 34, 18, 23}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildSettingsReadIdList(c.firmwareLevel, c.capabilities), c.expected);
  }
}

TEST(ParamIdLists, FixedListsAreTheProtocolsOwn) {
  EXPECT_EQ(Ids(ConnectionCheckIds.begin(), ConnectionCheckIds.end()), (Ids{10, 11, 12, 13, 21, 46}));
  EXPECT_EQ(Ids(PasswordCheckIds.begin(), PasswordCheckIds.end()), (Ids{18}));
  EXPECT_EQ(Ids(AutoTareSettingsIds.begin(), AutoTareSettingsIds.end()), (Ids{36}));
  EXPECT_EQ(Ids(AutoTareStateIds.begin(), AutoTareStateIds.end()), (Ids{37}));
  // 200 lies above every level threshold in the settings read cases, so the default level asks for
  // every level-dependent id.
  EXPECT_EQ(DefaultFirmwareLevel, 200);
}

// Every id a list asks for must be one the decoder knows, except 6, which the settings read asks for anyway.
TEST(ParamIdLists, ListsAskOnlyForDecodableIds) {
  // Lists with all bits set, with no bits set, at levels 154 and 155, and the connection check
  // together cover every id these tests expect.
  std::vector<Ids> lists = {BuildPollIdList(0xFFFFFFFFu), BuildPollIdList(0),
                            BuildSettingsReadIdList(155, 0xFFFFFFFFu), BuildSettingsReadIdList(154, 0xFFFFFFFFu),
                            Ids(ConnectionCheckIds.begin(), ConnectionCheckIds.end())};
  for (const Ids& list : lists) {
    for (std::uint8_t id : list) {
      if (id != 6) {
        // A record length of 0 marks an id the decoder does not know.
        EXPECT_NE(ParamRecordLength(id), 0u) << "id " << int{id};
      }
    }
  }
}

}  // namespace
