// The contact thread end to end: the serial transport on a real pseudo-terminal, simulated sensors behind it.
#include "TContactDut.h"
#include "TSerialTransport.h"

#include "ContactTestHelpers.h"
#include "ParamIdLists.h"
#include "QtWarnings.h"
#include "SimSensorSetup.h"
#include "TRecordingEvents.h"
#include "TSimBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Reply deadline shared by the line options and by the direct Transact calls, so the fault cases
// and the late-reply test measure against the same window the thread itself uses.
constexpr int ReplyTimeoutMs = 300;

// Short waits where the line allows them: the simulator answers a search within a few slots.
TContactOptions LineOptions() {
  TContactOptions options;
  options.Timings.PollWindowMs = 100;
  options.Timings.ReplyTimeoutMs = ReplyTimeoutMs;
  options.Timings.SearchWaitMs = 300;
  // The password folder is a path under the system temp directory that these tests never create.
  options.Passwords.PasswordFolder = std::filesystem::temp_directory_path() / "pemu-link-no-such-folder";
  return options;
}

// Fixture holding the simulated bus, the serial transport on its slave end, the recorded events,
// the device list and the thread under test; the thread is built from references to the transport,
// events and devices, so those must outlive it.
class ContactLineTest : public ::testing::Test {
 protected:
  // Drains warnings left over from earlier tests, so TearDown judges only the ones raised during
  // this test.
  void SetUp() override { TakeQtWarnings(); }
  void TearDown() override {
    // The thread goes first because it refers to the transport; only then is the port closed and
    // the bus stopped.
    dut_.reset();
    transport_.reset();
    bus_.Stop();
    // Any Qt warning or error raised during the test, such as one from the serial port, fails it
    // here.
    EXPECT_EQ(TakeQtWarnings(), std::vector<std::string>{});
  }

  void OpenLine() {
    // Start creates the pseudo-terminal, and its slave path is what the transport opens, so the
    // bus must be up before the transport is made.
    ASSERT_TRUE(bus_.Start()) << bus_.ErrorText();
    transport_ = std::make_unique<TSerialTransport>(QString::fromStdString(bus_.SlavePath()));
    ASSERT_TRUE(transport_->Open()) << transport_->ErrorText().toStdString();
  }
  // Builds the thread without starting it, which leaves the port with the test thread; the tests
  // that call Transact directly use this instead of StartDut.
  TContactDut& CreateDut(int lineSpeed, TContactOptions options = LineOptions()) {
    dut_ = std::make_unique<TContactDut>(*transport_, events_, devices_, lineSpeed, options);
    return *dut_;
  }
  TContactDut& StartDut(int lineSpeed, TContactOptions options = LineOptions()) {
    CreateDut(lineSpeed, options).Start();
    return *dut_;
  }
  void Search(int speed) {
    // The speed travels as an owned int32 payload, and 0 asks for every speed; the 30 s wait
    // allows for all-speed passes, which run the line's own per-speed waits.
    dut_->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(speed));
    ASSERT_TRUE(events_.WaitFor(SearchEnded, 30000));
  }

  TSimBus bus_;
  std::unique_ptr<TSerialTransport> transport_;
  TRecordingEvents events_;
  TDeviceList devices_;
  std::unique_ptr<TContactDut> dut_;
};

TEST_F(ContactLineTest, SearchAtOneSpeedThenSelect_sensorConnectedAndPolled) {
  bus_.AddSensor(Sensor(7, 19200));
  OpenLine();
  StartDut(19200);
  Search(19200);
  ASSERT_EQ(devices_.Size(), 1u);
  const DevListStruct entry = *devices_.EntryAt(0);
  EXPECT_EQ(entry.DevAddress, 7);
  EXPECT_EQ(entry.DevSpeed, 19200);
  EXPECT_FALSE(dut_->TwoStopBits());

  // What the window posts when the entry is selected; the settings read it posts next is an operation.
  dut_->Post(WM_DUT_SET_SPEED, static_cast<std::uint32_t>(entry.DevSpeed));
  // Selecting the address is what starts the connection: the test waits for Found and then for two
  // applied results.
  dut_->Post(WM_DUT_SET_ADDRESS, entry.DevAddress);
  ASSERT_TRUE(events_.WaitFor(Found, BoundMs));
  ASSERT_TRUE(events_.WaitFor("apply", BoundMs, 2));  // the check, then a poll
  EXPECT_TRUE(dut_->Connected());
  EXPECT_TRUE(dut_->PasswordAccepted());
  EXPECT_EQ(dut_->FirmwareLevel(), 155);
  // Id 8 heads every poll list, so the last applied poll must contain it.
  EXPECT_TRUE(events_.LastApplied().Has(8));
}

TEST_F(ContactLineTest, SearchAllSpeeds_twoSensorsAtTwoSpeeds_bothListed) {
  bus_.AddSensor(Sensor(12, 57600));
  bus_.AddSensor(Sensor(7, 19200));
  OpenLine();
  TContactOptions options = LineOptions();
  options.Timings.SearchWaitMs = 0;  // the line's own waits, 2175 ms at 9600 down to 1000 ms
  StartDut(0, options);
  // The list comes back in speed order, 19200 before 57600, even though the 57600 sensor was added
  // to the bus first.
  Search(0);
  const std::vector<DevListStruct> found = devices_.Snapshot();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].DevAddress, 7);
  EXPECT_EQ(found[0].DevSpeed, 19200);
  EXPECT_EQ(found[1].DevAddress, 12);
  EXPECT_EQ(found[1].DevSpeed, 57600);
}

// The sensor ignores one-stop-bit frames, so only the second pass finds it; TwoStopBits must still
// be set afterwards for the later address selection to connect.
TEST_F(ContactLineTest, SensorHearsOnlyTwoStopBits_secondPassFindsItAndTheLineStaysThere) {
  TSimSensorConfig config = Sensor(5, 19200);
  config.OneStopBit = false;
  bus_.AddSensor(config);
  OpenLine();
  StartDut(19200);
  Search(19200);
  ASSERT_EQ(devices_.Size(), 1u);
  EXPECT_EQ(devices_.EntryAt(0)->DevAddress, 5);
  EXPECT_TRUE(dut_->TwoStopBits());
  dut_->Post(WM_DUT_SET_ADDRESS, 5);
  ASSERT_TRUE(events_.WaitFor(Found, BoundMs));
}

TEST_F(ContactLineTest, NoiseAndAFalseAnswerAheadOfTheReplies_skipped) {
  bus_.AddSensor(Sensor(7, 19200));
  bus_.AddSensor(Sensor(9, 19200));
  TSimFault noise = Fault(SimFaultNoise);
  noise.Noise = {0x00, 0x3E, 0x07, 0xFD, 0x00, 0x55};  // an answer with a wrong checksum among stray bytes
  // The fault sits on the bus rather than on a sensor, so the stray bytes arrive ahead of the
  // replies, yet both real sensors must still be listed in address order.
  bus_.InjectFault(noise);
  OpenLine();
  StartDut(19200);
  Search(19200);
  const std::vector<DevListStruct> found = devices_.Snapshot();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].DevAddress, 7);
  EXPECT_EQ(found[1].DevAddress, 9);
}

TEST_F(ContactLineTest, SensorFallsSilent_linkLost_thenReconnects) {
  TSimSensor& sensor = bus_.AddSensor(Sensor(7, 19200));
  OpenLine();
  StartDut(19200);
  dut_->Post(WM_DUT_SET_ADDRESS, 7);
  ASSERT_TRUE(events_.WaitFor("apply", BoundMs, 2));
  ASSERT_TRUE(dut_->PasswordAccepted());

  // A silence fault covering a million replies keeps the sensor mute until ClearFaults.
  sensor.InjectFault(Fault(SimFaultSilence, 1000000));
  ASSERT_TRUE(events_.WaitFor("disconnected", BoundMs));
  EXPECT_FALSE(dut_->Connected());
  EXPECT_FALSE(dut_->PasswordAccepted());
  // Losing the link also empties the password, so the reconnect has to pass the password check
  // again.
  EXPECT_TRUE(dut_->LinkState().PasswordEmpty());

  sensor.ClearFaults();
  dut_->Post(WM_DUT_SET_ADDRESS, 7);
  // The count of 2 includes the Found posted by the first connection.
  ASSERT_TRUE(events_.WaitFor(Found, BoundMs, 2));
  const std::size_t applied = events_.Count("apply");
  // Waiting for one apply beyond those already counted proves that a poll ran after the reconnect,
  // rather than matching one from before the fault.
  ASSERT_TRUE(events_.WaitFor("apply", BoundMs, applied + 1));
  EXPECT_TRUE(dut_->PasswordAccepted());
}

// Transact straight from the test thread, which owns the port until Start.
TEST_F(ContactLineTest, FaultyReplies_giveTheirResultsWithoutHanging) {
  TSimSensor& sensor = bus_.AddSensor(Sensor(7, 19200));
  OpenLine();
  // With the thread not started, nothing else configures the port, so the test sets 19200 with one
  // stop bit itself.
  ASSERT_TRUE(transport_->ConfigurePort(19200, false));
  TContactDut& dut = CreateDut(19200);
  dut.SetCurrentAddress(7);

  struct FaultCase {
    const char* name;
    bool faulty;
    TSimFaultKind kind;
    int timeoutMs;
    int expected;
  };
  constexpr int LongTimeoutMs = 4000;
  // The cases run in order on the same sensor; each faulty case injects a fault for one reply
  // only, so the next case starts from a clean sensor.
  const FaultCase cases[] = {
      {"clean reply", false, SimFaultSilence, ReplyTimeoutMs, 0},
      {"silence", true, SimFaultSilence, ReplyTimeoutMs, TransactNoReply},
      {"bad checksum", true, SimFaultBadCrc, ReplyTimeoutMs, TransactBadFrame},
      {"another command", true, SimFaultWrongCommand, ReplyTimeoutMs, TransactWrongCommand},
      {"cut short", true, SimFaultTruncate, ReplyTimeoutMs, TransactBadFrame},
      {"stray bytes first", true, SimFaultNoise, LongTimeoutMs, TransactNoReply},
      {"another address", true, SimFaultOtherAddress, LongTimeoutMs, TransactNoReply},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.faulty) sensor.InjectFault(Fault(c.kind));
    const auto start = std::chrono::steady_clock::now();
    const int result =
        dut.Transact(CMD_READ_PARAMS, ConnectionCheckIds.data(), ConnectionCheckIds.size(), c.timeoutMs);
    const auto took = std::chrono::steady_clock::now() - start;
    if (c.faulty) {
      EXPECT_EQ(result, c.expected);
    } else {
      // A clean reply gives a positive data length; only its sign is checked here.
      EXPECT_GT(result, 0);
    }
    // A foreign header ends the exchange as soon as 5 bytes are in, not at the deadline.
    if (c.timeoutMs == LongTimeoutMs) {
      // Half the deadline leaves room for scheduling but still fails if the exchange sat out the
      // whole 4000 ms.
      EXPECT_LT(took, std::chrono::milliseconds(LongTimeoutMs / 2));
    }
  }
}

TEST_F(ContactLineTest, LateReply_isNotTakenForTheNextRequestsReply) {
  TSimSensor& sensor = bus_.AddSensor(Sensor(7, 19200));
  OpenLine();
  ASSERT_TRUE(transport_->ConfigurePort(19200, false));
  TContactDut& dut = CreateDut(19200);
  dut.SetCurrentAddress(7);
  TSimFault late = Fault(SimFaultLate);
  // The reply arrives 600 ms after its request, twice the 300 ms deadline, so the first Transact
  // gives up before it comes.
  late.DelayMs = 2 * ReplyTimeoutMs;
  sensor.InjectFault(late);

  const std::uint8_t firmwareId[] = {11};
  EXPECT_EQ(dut.Transact(CMD_READ_PARAMS, firmwareId, 1, ReplyTimeoutMs), TransactNoReply);
  ASSERT_TRUE(bus_.WaitForRequests(1, BoundMs));  // the late reply is on the line now
  const std::uint8_t serialId[] = {12};
  const int length = dut.Transact(CMD_READ_PARAMS, serialId, 1, ReplyTimeoutMs);
  // The reply data starts with the requested id, so its first byte tells the reply to id 12 apart
  // from the stale reply to id 11.
  ASSERT_EQ(length, 5);
  EXPECT_EQ(dut.ReplyData(5)[0], 12) << "the reply to this request, not the stale one";
}

TEST_F(ContactLineTest, TerminateDuringAnAllSpeedSearch_endsWithoutRunningTheRemainingPasses) {
  OpenLine();  // nobody on the line: both passes would take about 13 s
  TContactOptions options = LineOptions();
  options.Timings.SearchWaitMs = 0;
  StartDut(0, options);
  dut_->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(0));
  // Terminating only after SearchStarted means the stop lands inside a pass, not before the search
  // begins.
  ASSERT_TRUE(events_.WaitFor(SearchStarted, BoundMs));
  dut_->RequestTerminate();
  ASSERT_TRUE(dut_->Wait(BoundMs));
  std::vector<std::string> statuses;
  for (const std::string& line : events_.Lines())
    if (line.starts_with("status ")) statuses.push_back(line);
  // Exactly one start and one end status: a second pass would have posted more.
  EXPECT_EQ(statuses, (std::vector<std::string>{SearchStarted, SearchEnded}));
  EXPECT_EQ(events_.Count("search done"), 1u);
  EXPECT_EQ(events_.Lines().back(), "ended");

  // The port is back with its owner, who may use it again.
  ASSERT_TRUE(transport_->ConfigurePort(19200, false));
  // A sensor added now must answer a direct Transact, which shows the ended thread left the port
  // usable.
  bus_.AddSensor(Sensor(7, 19200));
  dut_->SetCurrentAddress(7);
  EXPECT_GT(dut_->Transact(CMD_READ_PARAMS, ConnectionCheckIds.data(), ConnectionCheckIds.size(), ReplyTimeoutMs), 0);
}

TEST_F(ContactLineTest, PortVanishesUnderAPolledSensor_linkLostAndTheThreadStillEnds) {
  bus_.AddSensor(Sensor(7, 19200));
  OpenLine();
  StartDut(19200);
  dut_->Post(WM_DUT_SET_ADDRESS, 7);
  ASSERT_TRUE(events_.WaitFor(Found, BoundMs));
  ASSERT_TRUE(events_.WaitFor("apply", BoundMs, 2));
  // The far end of the line goes away, as an unplugged converter's does: the port reports a hang-up from now on.
  bus_.Stop();
  EXPECT_TRUE(events_.WaitFor("disconnected", BoundMs));
  dut_->RequestTerminate();
  ASSERT_TRUE(dut_->Wait(BoundMs)) << "the contact thread is stuck on the vanished port";
  // "ended" must come last, after the disconnect, so nothing runs on the vanished port after the
  // thread reports its end.
  EXPECT_EQ(events_.Lines().back(), "ended");
}

}  // namespace
