/*
 * Checks the sensor feature gates. Some gates depend only on the firmware level, others also need
 * a bit in the raw capability word. The level is major times 100 plus minor, scanned from the
 * firmware text by FirmwareLevelFromText. When the text does not scan, the caller's previous level
 * is kept. Level 0 stands for unknown firmware and offers no gated feature.
 */
#include "SensorFeatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Raw capability words as the sensor sends them, so a wrong bit in SensorFeatures.h shows.
constexpr std::uint32_t BluetoothBit = 0x001;
// The tests use these bits only to drive the predicates, so a wrong bit in the header makes cases
// fail.
constexpr std::uint32_t DryWetBit = 0x400;

// Level-only gates are wrapped in captureless lambdas that convert to the shared two-argument
// function pointer, so one table holds both kinds of gate.
TEST(SensorFeatures, EachFeatureStartsAtItsFirmwareLevel) {
  using TPredicate = bool (*)(int level, std::uint32_t capabilities);
  struct TFeatureCase {
    const char* name;
    TPredicate has;
    int level;
    std::uint32_t capabilities;
    bool expected;
  };
  const TPredicate outputRangeCode = [](int level, std::uint32_t) { return HasOutputRangeCode(level); };
  const TPredicate autoTare = [](int level, std::uint32_t) { return HasAutoTare(level); };
  const TPredicate autoIssue = [](int level, std::uint32_t) { return HasAutoIssue(level); };
  const TPredicate stability = [](int level, std::uint32_t) { return ReportsStability(level); };
  const TPredicate freeLevelRange = [](int level, std::uint32_t) { return HasFreeLevelRange(level); };
  const TPredicate monitorLink = [](int level, std::uint32_t) { return HasMonitorLink(level); };
  // Each gate is checked on both sides of its threshold. The range code alone also has an upper
  // end: it is present from 136 through 154 and gone at 155.
  const std::vector<TFeatureCase> cases = {
      {"range code: not before 1.36", outputRangeCode, 135, 0, false},
      {"range code: from 1.36", outputRangeCode, 136, 0, true},
      {"range code: still at 1.54", outputRangeCode, 154, 0, true},
      {"range code: gone at 1.55", outputRangeCode, 155, 0, false},
      {"automatic taring: not at 1.35", autoTare, 135, 0, false},
      {"automatic taring: from 1.36", autoTare, 136, 0, true},
      {"automatic output: not at 1.49", autoIssue, 149, 0, false},
      {"automatic output: from 1.50", autoIssue, 150, 0, true},
      {"Bluetooth ident: not at 1.51", HasBtIdent, 151, BluetoothBit, false},
      {"Bluetooth ident: from 1.52", HasBtIdent, 152, BluetoothBit, true},
      {"Bluetooth ident: needs the Bluetooth bit", HasBtIdent, 152, DryWetBit, false},
      {"dry/wet tank: not at 1.51", HasDryWetTank, 151, DryWetBit, false},
      {"dry/wet tank: from 1.52", HasDryWetTank, 152, DryWetBit, true},
      {"dry/wet tank: needs the dry/wet bit", HasDryWetTank, 152, BluetoothBit, false},
      {"own stability: not at 1.53", stability, 153, 0, false},
      {"own stability: from 1.54", stability, 154, 0, true},
      {"free level range: not at 1.54", freeLevelRange, 154, 0, false},
      {"free level range: from 1.55", freeLevelRange, 155, 0, true},
      {"monitor link: not at 1.54", monitorLink, 154, 0, false},
      {"monitor link: from 1.55", monitorLink, 155, 0, true},
      // A firmware text that does not scan leaves level 0: nothing gated is offered.
      {"unknown firmware: no taring", autoTare, 0, 0, false},
      {"unknown firmware: no Bluetooth ident", HasBtIdent, 0, 0xFFFFFFFFu, false},
      {"unknown firmware: history rule for stability", stability, 0, 0, false},
  };
  for (const TFeatureCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.has(c.level, c.capabilities), c.expected);
  }
}

// HasInclinometer is true for a zero word and false for 0x300 and for every bit set, so a set bit
// there marks a missing inclinometer. Either analog range bit counts as analog output.
TEST(SensorFeatures, CapabilityBitsNameWhatTheSensorHas) {
  struct TCapabilityCase {
    const char* name;
    std::uint32_t capabilities;
    bool bluetooth;
    bool analogOutput;
    bool inclinometer;
    bool dryWet;
  };
  const std::vector<TCapabilityCase> cases = {
      {"nothing known yet: inclinometer assumed", 0x000, false, false, true, false},
      {"Bluetooth", 0x001, true, false, true, false},
      {"analog output 5 V", 0x040, false, true, true, false},
      {"analog output 10 V", 0x080, false, true, true, false},
      {"no inclinometer, temperature", 0x300, false, false, false, false},
      {"dry/wet", 0x400, false, false, true, true},
      {"every bit", 0xFFFFFFFFu, true, true, false, true},
  };
  for (const TCapabilityCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HasBluetooth(c.capabilities), c.bluetooth);
    EXPECT_EQ(HasAnalogOutput(c.capabilities), c.analogOutput);
    EXPECT_EQ(HasInclinometer(c.capabilities), c.inclinometer);
    EXPECT_EQ(HasDryWet(c.capabilities), c.dryWet);
  }
  // The analog range codes and the temperature bit are compared, not asked through a predicate.
  EXPECT_EQ(CapAnalog5V, 0x040u);
  EXPECT_EQ(CapAnalog10V, 0x080u);
  EXPECT_EQ(CapTemperature, 0x200u);
}

// "1.5" gives 105 and "2.0" gives 200, and text after the minor number is ignored. The prefix must
// match exactly from the first character. Each of these gives back the previous level: a minor
// above 99, a major of 100 or more, a '-' sign, or a number too large for int.
TEST(FirmwareLevelFromText, ScansMajorAndMinor) {
  struct LevelCase {
    std::string text;
    int expected;
  };
  // A value that no valid case produces, so a fallback cannot pass by chance.
  constexpr int Previous = 147;
  const std::vector<LevelCase> cases = {
      {"PEMU-1.55", 155},
      {"PEMU-1.36", 136},
      {"PEMU-1.5", 105},
      {"PEMU-2.0", 200},
      {"PEMU-1.55 beta", 155},
      {"PEMU-1.55.3", 155},
      {"PEMU- 1. 55", 155},  // white space before a number, as the "%d" scan allows
      {"PEMU-+1.55", 155},
      {"", Previous},
      {"PEMU-", Previous},
      {"PEMU-1", Previous},
      {"PEMU-1.", Previous},
      {"PEMU-1,55", Previous},
      {"PEMU-.55", Previous},
      {"pemu-1.55", Previous},
      {" PEMU-1.55", Previous},
      {"XPEMU-1.55", Previous},
      {"ПЕМУ-1.55", Previous},
      {"PEMU-99999999999999999999.1", Previous},
      {"PEMU-1.99999999999999999999", Previous},
      {"PEMU-1.100", Previous},
      {"PEMU-1.-5", Previous},
      {"PEMU--1.55", Previous},
      {"PEMU-100.1", Previous},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FirmwareLevelFromText(c.text, Previous), c.expected);
  }
}

}  // namespace
