// The settings read and write end to end: contact thread, serial transport and simulated sensor on a pty.
#include "SettingsOperations.h"

#include "FileContents.h"
#include "PasswordCodec.h"
#include "SettingsWrite.h"
#include "SimSensorSetup.h"
#include "TOperationRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Drives the settings read and write end to end through a TOperationRig, which starts the
// simulated sensor, connects the device thread and records its events as text lines and as applied
// presence masks. Each test posts WM_DUT_READ_SETTINGS or WM_DUT_WRITE_SETTINGS and waits for a
// status text. It then checks the presence bits of the resulting ApplyParams, the values the
// simulated sensor now holds, or the order of recorded lines. These status strings are matched
// exactly against the recorded events, so they must equal the text the operations report byte for
// byte.
const std::string Written = "Настройки записаны";
const std::string WriteFailed = "Ошибка записи настроек";

// A write that keeps the address, with the fields `fill` sets and exactly the bits in `mask`.
std::unique_ptr<ParamDUTWrite> WriteOf(TOperationRig& rig, std::uint64_t mask,
                                       const std::function<void(ParamDUTWrite&)>& fill) {
  auto record = std::make_unique<ParamDUTWrite>();
  // Taking the address the device thread uses now means a masked parameter 0 writes the same
  // address; the address-change test overwrites this field after the call.
  record->Address = rig.Dut().CurrentAddress();
  record->Mask = mask;
  fill(*record);
  return record;
}

// The presence set of the settings read's ApplyParams: the only one carrying parameter 0.
std::uint64_t SettingsReadPresence(const TRecordingEvents& events) {
  // Presences are scanned in the order they were applied, and the first one with bit 0 wins. Zero
  // means no settings read was applied, which the wrong-password test relies on.
  for (const std::uint64_t presence : events.AppliedPresence())
    if (presence & ParamBit(0)) return presence;
  return 0;
}

}  // namespace

TEST(OperationRig, ConnectsToTheSimulatedSensor) {
  TOperationRig rig;
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  EXPECT_TRUE(rig.Dut().Connected());
}

TEST(SettingsRead, IdsFollowFirmwareLevelAndCapabilities_reportsSettingsRead) {
  struct ReadCase {
    const char* name;
    const char* firmware;
    std::uint32_t capabilities;
    std::vector<unsigned> read;
    std::vector<unsigned> notRead;
  };
  // Each case gives the firmware text and capability bits, then the ids whose presence bits must
  // be set and those that must stay clear. For example, 1.55 without CapDryWet must read 41, 46,
  // 47 and 48 but not 42 or 43.
  const ReadCase cases[] = {
      {"1.54 with dry/wet and Bluetooth",
       "PEMU-1.54",
       CapDryWet | CapBluetooth,
       {0, 1, 2, 3, 4, 5, 14, 16, 17, 26, 34, 18, 23, 35, 41, 42, 43, 44},
       {39, 40, 46, 47, 48}},
      {"1.55 with dry/wet", "PEMU-1.55", CapDryWet, {41, 42, 43, 46, 47, 48}, {35, 23, 44}},
      {"1.55 without dry/wet", "PEMU-1.55", 0, {41, 46, 47, 48}, {35, 42, 43}},
      {"1.36 with analog output", "PEMU-1.36", 0x40, {39, 40, 35}, {16, 17, 41, 42, 46}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOperationRig rig(Sensor(3, 19200, c.firmware, c.capabilities));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Connect());
    // The read runs only after Connect succeeded, so the status wait below measures the read
    // alone.
    rig.Dut().Post(WM_DUT_READ_SETTINGS);
    ASSERT_TRUE(rig.WaitForStatus("Настройки считаны"));
    const std::uint64_t presence = SettingsReadPresence(rig.Events);
    for (unsigned id : c.read) EXPECT_TRUE(presence & ParamBit(id)) << "id " << id;
    for (unsigned id : c.notRead) EXPECT_FALSE(presence & ParamBit(id)) << "id " << id;
    // A successful read leaves the password accepted and the link up.
    EXPECT_TRUE(rig.Dut().PasswordAccepted());
    EXPECT_TRUE(rig.Dut().Connected());
  }
}

// The sensor answers but not to the password: the driver is asked for it, and nothing is shown.
TEST(SettingsRead, WrongPassword_asksForThePasswordAndShowsNothing) {
  TOperationRig rig(Sensor(3));
  // The sensor now expects another password, so the one the device thread sends is refused.
  rig.Sensor().SetPassword("zzzzzzzz");
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  rig.Dut().Post(WM_DUT_READ_SETTINGS);
  ASSERT_TRUE(rig.WaitForStatus("Датчик не принял пароль: настройки не считаны", 8000));
  const std::vector<std::string> lines = rig.Events.Lines();
  // The request for a password must be recorded, and recorded before the failure status; the two
  // lines are compared by their index in the event list.
  const auto asked = std::find(lines.begin(), lines.end(), "read needs password");
  ASSERT_NE(asked, lines.end());
  EXPECT_LT(
      asked - lines.begin(),
      std::find(lines.begin(), lines.end(), "status Датчик не принял пароль: настройки не считаны") - lines.begin());
  EXPECT_EQ(rig.Events.Count("status Настройки считаны"), 0u);
  // No ApplyParams carrying parameter 0 was recorded, so nothing from the refused read was shown.
  EXPECT_EQ(SettingsReadPresence(rig.Events), 0u);
  EXPECT_FALSE(rig.Dut().PasswordAccepted());

  // The password the user gives is checked by the next read and kept.
  ASSERT_TRUE(rig.Dut().SetCurrentPassword("zzzzzzzz", 8));
  rig.Dut().Post(WM_DUT_READ_SETTINGS);
  ASSERT_TRUE(rig.WaitForStatus("Настройки считаны", 8000));
  EXPECT_TRUE(rig.Dut().PasswordAccepted());
  EXPECT_EQ(ReadWholeFile(rig.WorkFolder() / PasswordFolderName / PasswordFileName(rig.Sensor().SerialNumber())),
            "zzzzzzzz");
}

TEST(SettingsRead, TaringRuns_readsTheTaringSettingsAfterwards) {
  TOperationRig rig(Sensor(3));
  // The sensor starts taring as the start message would make it: settings (1, 100 l, 200.00 pulses/l, 10 points,
  // 30 s) and the start command, straight to the sensor.
  TSimRequest start;
  start.Address = 3;
  // The request is answered by the simulated sensor directly, bypassing the rig's transport, so
  // taring is already running before the rig connects.
  start.Command = CMD_WRITE_PARAMS;
  start.Password = *PasswordFromText(DefaultSensorPasswordText);
  // Record 36 with little-endian fields: 100 as 100,0,0,0 and 0x4E20 = 20000, which is 200.00 in
  // hundredths.
  start.Data = {36, 1, 100, 0, 0, 0, 0x20, 0x4E, 0, 0, 10, 0, 0, 0, 30};
  // Zero padding brings record 36 to its full length, so that record 37 starts where the decoder
  // expects the next id.
  start.Data.resize(1 + AutoTareSettingsBytes, 0);
  start.Data.insert(start.Data.end(), {37, 1, 0, 0, 0});
  ASSERT_TRUE(rig.Sensor().Answer(start));
  ASSERT_TRUE(rig.Sensor().Values().Status & StatusAutoTareRunning);
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  rig.Dut().Post(WM_DUT_READ_SETTINGS);
  ASSERT_TRUE(rig.WaitForStatus("Настройки считаны"));
  // The same handler reads the taring settings right after its status: the next ApplyParams is that read.
  const std::vector<std::string> lines = rig.Events.Lines();
  const auto status = std::find(lines.begin(), lines.end(), "status Настройки считаны");
  // Counts the applies recorded before the read's status. If that is 3, the wait below is for a
  // fourth, and index 3 of AppliedPresence is the taring read.
  const auto appliedBefore = static_cast<std::size_t>(std::count(lines.begin(), status, "apply"));
  ASSERT_TRUE(rig.Events.WaitFor("apply", 3000, appliedBefore + 1));
  // This assumes that each "apply" line matches one AppliedPresence entry in the same order.
  EXPECT_EQ(rig.Events.AppliedPresence().at(appliedBefore), ParamBit(36));
}

TEST(SettingsWrite, ConfirmedWrite_sensorChangedStatusWrittenPasswordAccepted) {
  TOperationRig rig(Sensor(3));
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  // Bit 0 is not in the mask, so the address is neither written nor reported as changed.
  const std::uint64_t mask = ParamBit(1) | ParamBit(3) | ParamBit(4) | ParamBit(5) | ParamBit(16) | ParamBit(17);
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, WriteOf(rig, mask, [](ParamDUTWrite& w) {
                   w.Protocol = 1;
                   w.FullTank = 6000;
                   w.EmptyTank = 30000;
                   w.AverageTime = 20;
                   w.FreqFull = 2500;
                   w.FreqEmpty = 300;
                 }));
  ASSERT_TRUE(rig.WaitForStatus(Written));
  const paramDUT values = rig.Sensor().Values();
  EXPECT_EQ(values.Protocol, 1);
  EXPECT_EQ(values.AverageTime, 20);
  EXPECT_EQ(values.FreqFull, 2500);
  EXPECT_EQ(values.FreqEmpty, 300);
  EXPECT_EQ(values.Address, 3);
  EXPECT_TRUE(rig.Dut().PasswordAccepted());
  // The tank points are checked on the device thread's LevelPoints, not on the sensor's values.
  EXPECT_EQ(rig.Dut().LevelPoints().FullPoint, 6000);
  EXPECT_EQ(rig.Dut().LevelPoints().EmptyPoint, 30000);
  EXPECT_EQ(rig.Dut().CurrentAddress(), 3);
  EXPECT_EQ(rig.Events.Count("address 3"), 0u);
  EXPECT_EQ(rig.Events.Count("write-error " + WriteFailed + " centred"), 0u);
}

TEST(SettingsWrite, EachFailure_reportsTheWriteErrorWithItsBox) {
  struct FailureCase {
    const char* name;
    std::function<void(TSimSensor&)> spoil;
    std::function<void(ParamDUTWrite&)> fill;
    const char* box;
  };
  const auto keep = [](ParamDUTWrite& w) {
    w.Protocol = 1;
    w.AverageTime = 20;
  };
  // Each case spoils the sensor after connecting, so only the write fails. The box text ("shifted"
  // or "centred") must appear in the write-error event.
  const FailureCase cases[] = {
      // Gone from the address altogether, so that no poll in between can take a one-off fault instead.
      {"no reply", [](TSimSensor& s) { s.UpdateValues([](paramDUT& v) { v.Address = 9; }); }, keep, "shifted"},
      {"password refused: empty reply", [](TSimSensor& s) { s.SetPassword("zzzzzzzz"); }, keep, "shifted"},
      {"echo carries another value", [](TSimSensor& s) { s.SettingsCommands().CorruptNextEcho(5); }, keep, "centred"},
      {"value the sensor refuses is not echoed", [](TSimSensor&) {},
       [](ParamDUTWrite& w) {
         w.Protocol = 1;
         w.AverageTime = 500;
       },
       "centred"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOperationRig rig(Sensor(3));
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Connect());
    // Recorded before spoiling, because a failed write must leave the flag unchanged.
    const bool acceptedBefore = rig.Dut().PasswordAccepted();
    c.spoil(rig.Sensor());
    rig.Dut().Post(WM_DUT_WRITE_SETTINGS, WriteOf(rig, ParamBit(1) | ParamBit(5), c.fill));
    ASSERT_TRUE(rig.WaitForStatus(WriteFailed));
    // The write-error event can be recorded after the status, so it is waited for rather than
    // counted.
    EXPECT_TRUE(rig.Events.WaitFor("write-error " + WriteFailed + " " + c.box, 1000));
    EXPECT_EQ(rig.Events.Count("status " + Written), 0u);
    EXPECT_EQ(rig.Dut().PasswordAccepted(), acceptedBefore) << "a failed write leaves the flag alone";
  }
}

TEST(SettingsWrite, AddressChange_replyFromTheNewAddressAcceptedAndUsedAfterwards) {
  TOperationRig rig(Sensor(5));
  ASSERT_TRUE(rig.Start());
  ASSERT_TRUE(rig.Connect());
  // Only bit 0 is masked, and the record's address is replaced with 7 afterwards. The reply then
  // comes from the new address and must still be taken as confirmation.
  auto record = WriteOf(rig, ParamBit(0), [](ParamDUTWrite&) {});
  record->Address = 7;
  rig.Dut().Post(WM_DUT_WRITE_SETTINGS, std::move(record));
  ASSERT_TRUE(rig.WaitForStatus(Written));
  ASSERT_TRUE(rig.Events.WaitFor("address 7", 1000));
  EXPECT_EQ(rig.Dut().CurrentAddress(), 7);
  EXPECT_EQ(rig.Sensor().Address(), 7);
  // The link goes on at the new address: polls keep coming and the link is not lost.
  const std::size_t applied = rig.Events.AppliedPresence().size();
  ASSERT_TRUE(rig.Events.WaitFor("apply", 3000, applied + 2));
  EXPECT_EQ(rig.Events.Count("disconnected"), 0u);
  EXPECT_TRUE(rig.Dut().Connected());
}
