// The contact thread's logic over an in-memory line of simulated sensors.
#include "TContactDut.h"

#include "ContactTestHelpers.h"
#include "ParamIdLists.h"
#include "SimSensorSetup.h"
#include "TMemoryTransport.h"
#include "TRecordingEvents.h"
#include "TTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 20 ms poll window keeps the tests fast, so QuietMs works out to 200 ms of silence.
constexpr int FastWindowMs = 20;
// Long enough for several poll windows: what did not happen by then does not happen.
constexpr int QuietMs = 10 * FastWindowMs;

// Compared by exact string equality against recorded event lines, so the text must match the
// thread's status line byte for byte.
const std::string NotFound = "status Прибор не найден";

// The reply timeout of 200 ms is what each connection check waits; the first test expects WaitMs
// to be exactly this value.
TContactOptions FastOptions() {
  TContactOptions options;
  options.Timings.PollWindowMs = FastWindowMs;
  options.Timings.ReplyTimeoutMs = 200;
  options.Timings.StopBitsPauseMs = 1;
  return options;
}

// Checks and polls both use CMD_READ_PARAMS, so the requested id list is the only thing that tells
// them apart.
Bytes CheckIds() { return Bytes(ConnectionCheckIds.begin(), ConnectionCheckIds.end()); }

bool IsCheck(const TLoggedRequest& logged) {
  return logged.Request.Command == CMD_READ_PARAMS && logged.Request.Data == CheckIds();
}
bool IsPoll(const TLoggedRequest& logged) {
  return logged.Request.Command == CMD_READ_PARAMS && logged.Request.Data != CheckIds();
}
// Only the password check uses CMD_READ_PARAMS_PW, so the command alone identifies it.
bool IsPasswordCheck(const TLoggedRequest& logged) { return logged.Request.Command == CMD_READ_PARAMS_PW; }

// Returns a filtered copy in the logged order, so indexes into the result follow the order in
// which requests were sent.
template <class Pred>
std::vector<TLoggedRequest> Only(const std::vector<TLoggedRequest>& requests, Pred pred) {
  std::vector<TLoggedRequest> kept;
  std::copy_if(requests.begin(), requests.end(), std::back_inserter(kept), pred);
  return kept;
}

// The prefix includes the space, so only status lines are kept and other events beginning with
// "status" are skipped.
std::vector<std::string> Statuses(const std::vector<std::string>& lines) {
  std::vector<std::string> statuses;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(statuses),
               [](const std::string& line) { return line.starts_with("status "); });
  return statuses;
}

// One line, its driver and a contact thread on it.
struct TRig {
  // Serial is the default; only the BLE test passes another link kind.
  explicit TRig(int linkKind = LinkSerial) : line(linkKind) {}
  // Resetting dut first destroys the contact object before the line, event log and device list it
  // was built on. Since dut is declared last, member order would do the same; the explicit reset
  // keeps it so if fields are reordered.
  ~TRig() { dut.reset(); }

  // Builds the contact object without starting its thread, so a test can queue messages before the
  // loop runs. Calling it again replaces the previous object.
  TContactDut& Create(int lineSpeed = 0, TContactOptions options = FastOptions()) {
    dut = std::make_unique<TContactDut>(line, events, devices, lineSpeed, std::move(options));
    return *dut;
  }
  TContactDut& Start(int lineSpeed = 0, TContactOptions options = FastOptions()) {
    Create(lineSpeed, std::move(options)).Start();
    return *dut;
  }
  // Speed is posted before address, so by the time the address arrives both are known and the
  // check starts.
  void PostConnect(std::uint8_t address, int speed) {
    dut->Post(WM_DUT_SET_SPEED, static_cast<std::uint32_t>(speed));
    dut->Post(WM_DUT_SET_ADDRESS, address);
  }

  TMemoryTransport line;
  TRecordingEvents events;
  TDeviceList devices;
  // Constructed by Create from the three members above, so it must go before them.
  std::unique_ptr<TContactDut> dut;
};

TEST(ContactConnect, SensorAnswersCheck_foundShownAndPolled) {
  TRig rig;
  TSimSensorConfig config = Sensor(7);
  config.Capabilities = CapNoInclinometer | CapDryWet;
  rig.line.AddSensor(config);
  // All bits set is the starting value, so the check below fails if the Found line never arrives,
  // rather than passing on a zero that was never written.
  std::uint64_t presentAtStatus = ~0ull;
  // Runs for each event line as it is recorded, so Present is read at the moment the Found status
  // appears, not after later polls.
  rig.events.Inspect = [&](const std::string& line) {
    if (line == Found) presentAtStatus = rig.dut->Params().Present;
  };
  rig.Start();
  rig.PostConnect(7, 19200);
  // Two apply events: the first carries what the check read, the second what the first poll read.
  ASSERT_TRUE(rig.events.WaitFor("apply", BoundMs, 2));

  const std::vector<TLoggedRequest> requests = rig.line.Requests();
  // At least check, password check and poll, in that order.
  ASSERT_GE(requests.size(), 3u);
  EXPECT_TRUE(IsCheck(requests[0]));
  EXPECT_EQ(requests[0].Request.Address, 7);
  EXPECT_EQ(requests[0].SpeedBaud, 19200);
  EXPECT_EQ(requests[0].StopBits, 1);
  EXPECT_EQ(requests[0].WaitMs, 200);
  // The serial number brought the default password along, and the same check verified it.
  ASSERT_TRUE(IsPasswordCheck(requests[1]));
  EXPECT_EQ(requests[1].Request.Data, Bytes{18});
  EXPECT_EQ(requests[1].Request.Password, PasswordOf("rudobexa"));
  ASSERT_TRUE(IsPoll(requests[2]));
  EXPECT_EQ(requests[2].Request.Data, BuildPollIdList(config.Capabilities));

  EXPECT_TRUE(rig.dut->Connected());
  EXPECT_TRUE(rig.dut->PasswordAccepted());
  EXPECT_EQ(rig.dut->FirmwareLevel(), 155);
  EXPECT_EQ(presentAtStatus, 0u) << "the presence set is emptied after ApplyParams";
  const std::vector<std::uint64_t> presence = rig.events.AppliedPresence();
  // The first apply must hold exactly these bits. The poll's set has parameter 8 but not 11, so
  // identity values come only from the check.
  const std::uint64_t identity =
      ParamBit(10) | ParamBit(11) | ParamBit(12) | ParamBit(13) | ParamBit(21) | ParamBit(46);
  EXPECT_EQ(presence[0], identity);
  EXPECT_TRUE(presence[1] & ParamBit(8));
  EXPECT_FALSE(presence[1] & ParamBit(11));
}

TEST(ContactConnect, PollAsksForWhatTheCapabilitiesOffer) {
  // Zero is included, so a sensor offering no capabilities still gets a poll list built for it.
  const std::uint32_t cases[] = {0, CapNoInclinometer | CapTemperature, CapNoInclinometer | CapDryWet};
  for (const std::uint32_t capabilities : cases) {
    SCOPED_TRACE(capabilities);
    TRig rig;
    TSimSensorConfig config = Sensor(7);
    config.Capabilities = capabilities;
    rig.line.AddSensor(config);
    rig.Start();
    rig.PostConnect(7, 19200);
    ASSERT_TRUE(rig.events.WaitFor("apply", BoundMs, 2));
    const std::vector<TLoggedRequest> polls = Only(rig.line.Requests(), IsPoll);
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.front().Request.Data, BuildPollIdList(capabilities));
  }
}

TEST(ContactConnect, CheckWithoutAUsableAnswer_notFoundAndNotPolled) {
  struct FailCase {
    const char* name;
    TSimFaultKind fault;
    bool replyWithoutIdentity;
  };
  // The first case leaves the sensor healthy but overrides its reply; the others inject a fault
  // into the sensor's own answer.
  const FailCase cases[] = {
      {"reply without parameters 10 to 13", SimFaultSilence, true},
      {"silence", SimFaultSilence, false},
      {"bad checksum", SimFaultBadCrc, false},
      {"answer to another command", SimFaultWrongCommand, false},
      {"answer cut short", SimFaultTruncate, false},
      {"answer from another address", SimFaultOtherAddress, false},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRig rig;
    TSimSensor& sensor = rig.line.AddSensor(Sensor(7));
    if (c.replyWithoutIdentity) {
      // Applies to every read-params request, so the check gets an answer that lacks parameters 10
      // to 13.
      rig.line.SetReplyOverride([](const TSimRequest& request) -> std::optional<Bytes> {
        if (request.Command == CMD_READ_PARAMS) return Bytes{7, 25};  // temperature only
        return std::nullopt;
      });
    } else {
      // Injected before Start, so the very first check meets the fault.
      sensor.InjectFault(Fault(c.fault, 1000));
    }
    rig.Start();
    rig.PostConnect(7, 19200);
    ASSERT_TRUE(rig.events.WaitFor(NotFound, BoundMs));
    ASSERT_TRUE(rig.events.WaitFor("disconnected", BoundMs));
    EXPECT_FALSE(rig.dut->Connected());
    EXPECT_FALSE(rig.dut->PasswordAccepted());
    EXPECT_EQ(rig.events.Count("apply"), 0u);
    // Counts what was sent so far, then shows that nothing more goes out over several poll
    // windows.
    const std::size_t sent = rig.line.Requests().size();
    EXPECT_FALSE(rig.line.WaitForRequests(sent + 1, QuietMs)) << "an unconnected sensor is not polled";
  }
}

// Trace: speed 19200 with no address gives no check, and address 255 gives none either. Address 7
// runs check 1. Speed 0 and then address 7 again give none. Speed 19200 runs check 2 with the
// stored address 7. So exactly two checks, both at 7.
TEST(ContactConnect, AddressAndSpeedRunACheckOnlyWhenBothAreKnown) {
  TRig rig;
  rig.line.AddSensor(Sensor(7));
  rig.Start();
  rig.dut->Post(WM_DUT_SET_SPEED, 19200);  // no address yet
  rig.dut->Post(WM_DUT_SET_ADDRESS, 255);
  rig.dut->Post(WM_DUT_SET_ADDRESS, 7);  // check 1
  rig.dut->Post(WM_DUT_SET_SPEED, 0);    // "Авто": no speed, no check
  rig.dut->Post(WM_DUT_SET_ADDRESS, 7);
  rig.dut->Post(WM_DUT_SET_SPEED, 19200);  // check 2
  ASSERT_TRUE(rig.events.WaitFor(Found, BoundMs, 2));
  const std::vector<TLoggedRequest> checks = Only(rig.line.Requests(), IsCheck);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].Request.Address, 7);
  EXPECT_EQ(checks[1].Request.Address, 7);
  // Each of the two checks must produce exactly one Found status and no other status line.
  EXPECT_EQ(Statuses(rig.events.Lines()), (std::vector<std::string>{Found, Found}));
}

TEST(ContactConnect, BleLink_speedIgnoredAndAddressOnlyStored) {
  TRig rig(LinkBle);
  rig.line.AddSensor(Sensor(7));
  rig.Start(19200);
  rig.dut->Post(WM_DUT_SET_SPEED, 19200);
  rig.dut->Post(WM_DUT_SET_ADDRESS, 7);
  // A search is queued last; waiting for its end means the speed and address messages before it
  // have been handled.
  rig.dut->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(0));
  ASSERT_TRUE(rig.events.WaitFor(SearchEnded, BoundMs));
  // No port settings, and the stored address starts no check.
  EXPECT_TRUE(rig.line.Requests().empty());
  EXPECT_TRUE(rig.line.LineSettings().empty());
  EXPECT_EQ(rig.dut->CurrentAddress(), 7);
  EXPECT_FALSE(rig.dut->Connected());
}

// Terminate is queued first, but the messages behind it are still handled before the loop ends.
TEST(ContactThread, TerminateWithMessagesQueuedBehindIt_handlesThemInOrderThenEnds) {
  TRig rig;
  rig.line.AddSensor(Sensor(7));
  TContactDut& dut = rig.Create();
  dut.Post(WM_DUT_TERMINATE);
  // No sensor at 5, so this check yields the not-found status. Address 7 then reuses speed 19200
  // and finds the sensor.
  rig.PostConnect(5, 19200);  // nobody at 5
  dut.Post(WM_DUT_SET_ADDRESS, 7);
  dut.Post(WM_DUT_WRITE_SETTINGS, std::make_unique<int>(0));  // not built yet: dropped
  // Everything above is queued before the thread starts, so the order of handling is exactly the
  // posting order.
  dut.Start();
  ASSERT_TRUE(dut.Wait(BoundMs));

  const std::vector<std::string> lines = rig.events.Lines();
  EXPECT_EQ(Statuses(lines), (std::vector<std::string>{NotFound, Found}));
  EXPECT_EQ(lines.back(), "ended");
  const std::vector<TLoggedRequest> requests = rig.line.Requests();
  // The loop ends right after the queue drains, before any poll window elapses.
  EXPECT_TRUE(Only(requests, IsPoll).empty()) << "the loop ends before the window's poll";
  const std::vector<TLoggedRequest> checks = Only(requests, IsCheck);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].Request.Address, 5);
  EXPECT_EQ(checks[1].Request.Address, 7);
}

TEST(ContactThread, Terminate_endsTheThreadWithoutWaitingForTheWindowToClose) {
  TRig rig;
  TContactOptions options = FastOptions();
  // A one-minute window would exceed BoundMs if termination waited for the window to close.
  options.Timings.PollWindowMs = 60000;
  rig.Create(0, options);
  rig.dut->Start();
  // Waiting for "enable" makes sure the thread is inside its loop before termination is requested.
  ASSERT_TRUE(rig.events.WaitFor("enable", BoundMs));
  rig.dut->RequestTerminate();
  EXPECT_TRUE(rig.dut->Wait(BoundMs)) << "still in its poll window";
}

TEST(ContactThread, MessagesAreHandledAtOnce_pollsComeOneWindowApart) {
  constexpr int WindowMs = 400;
  TRig rig;
  rig.line.AddSensor(Sensor(7));
  TContactOptions options = FastOptions();
  options.Timings.PollWindowMs = WindowMs;
  rig.Create(0, options);
  // Posted before Start, so the check is the first request the thread sends.
  rig.PostConnect(7, 19200);
  rig.dut->Start();
  // One check and three polls give four apply events.
  ASSERT_TRUE(rig.events.WaitFor("apply", BoundMs, 4));  // the check and three polls

  const std::vector<TLoggedRequest> requests = rig.line.Requests();
  const std::vector<TLoggedRequest> polls = Only(requests, IsPoll);
  ASSERT_GE(polls.size(), 3u);
  // Handled as soon as it came, not at the end of the first window.
  EXPECT_GE(polls[0].At - requests[0].At, std::chrono::milliseconds(WindowMs / 2));
  // Every pair of consecutive polls must be at least one full window apart; the first gap is held
  // only to half a window.
  for (std::size_t i = 1; i < polls.size(); ++i)
    EXPECT_GE(polls[i].At - polls[i - 1].At, std::chrono::milliseconds(WindowMs)) << "poll " << i;
}

TEST(ContactThread, LostLink_clearsPasswordAndFlags_noPollUntilACheckSucceeds) {
  TRig rig;
  TSimSensorConfig config = Sensor(7);
  // Both auto-tare flags start set, so the test can watch them cleared on loss.
  config.Settings.Status |= StatusAutoTareRunning | StatusAutoTareTableReady;
  rig.line.AddSensor(config);
  rig.Start();
  rig.PostConnect(7, 19200);
  ASSERT_TRUE(rig.events.WaitFor("apply", BoundMs, 2));
  ASSERT_TRUE(rig.dut->PasswordAccepted());
  ASSERT_TRUE(rig.dut->AutoTareActive());
  EXPECT_GE(rig.events.Count("tare 1"), 1u);

  // The line stops answering, which the polling thread notices as a lost link.
  rig.line.SetUnplugged(true);
  ASSERT_TRUE(rig.events.WaitFor("disconnected", BoundMs));
  ASSERT_TRUE(rig.events.WaitFor("tare 0", BoundMs));
  EXPECT_FALSE(rig.dut->Connected());
  EXPECT_FALSE(rig.dut->PasswordAccepted());
  EXPECT_FALSE(rig.dut->AutoTareActive());
  EXPECT_FALSE(rig.dut->LinkState().AutoTareTableReady);
  EXPECT_TRUE(rig.dut->LinkState().PasswordEmpty());
  const std::size_t sent = rig.line.Requests().size();
  // After the loss, nothing is sent until a new check is asked for.
  EXPECT_FALSE(rig.line.WaitForRequests(sent + 1, QuietMs));

  rig.line.SetUnplugged(false);
  // Unplugging back in alone does not reconnect; a fresh address message starts the check.
  rig.dut->Post(WM_DUT_SET_ADDRESS, 7);
  ASSERT_TRUE(rig.events.WaitFor(Found, BoundMs, 2));
  // The count taken here lets the wait below require one apply beyond those already seen.
  const std::size_t applied = rig.events.Count("apply");
  ASSERT_TRUE(rig.events.WaitFor("apply", BoundMs, applied + 1)) << "polling resumes";
  EXPECT_TRUE(rig.dut->PasswordAccepted()) << "the password is picked up and verified again";
}

TEST(ContactThread, SensorInBootLoader_notPolledUntilACheckSeesItLeave) {
  TRig rig;
  TSimSensorConfig config = Sensor(7);
  config.BootMode = true;
  // A sensor in its boot loader still answers the check and is reported found.
  TSimSensor& sensor = rig.line.AddSensor(config);
  rig.Start();
  rig.PostConnect(7, 19200);
  ASSERT_TRUE(rig.events.WaitFor(Found, BoundMs));
  const std::size_t sent = rig.line.Requests().size();
  EXPECT_FALSE(rig.line.WaitForRequests(sent + 1, QuietMs));

  // Leaving boot mode alone starts nothing; the next address message runs the check that sees the
  // change.
  sensor.SetBootMode(false);
  rig.dut->Post(WM_DUT_SET_ADDRESS, 7);
  ASSERT_TRUE(rig.events.WaitFor("apply", BoundMs, 3));  // two checks, then a poll
  EXPECT_FALSE(Only(rig.line.Requests(), IsPoll).empty());
}

class ContactPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(work_ / "PASS"); }
  void WritePasswordFile(const std::string& content) {
    // Binary and truncate modes write the content exactly, with no added newline and nothing left
    // over from an earlier case.
    std::ofstream(work_ / "PASS" / "1234567.pass.txt", std::ios::binary | std::ios::trunc) << content;
  }
  // Declared before work_, so the folder exists when work_ is initialised from its path.
  TTempFolder temp_{"pemu-link"};
  const std::filesystem::path work_ = temp_.Path();
};

TEST_F(ContactPasswordTest, SerialNumberPicksUpThePasswordAndTheCheckVerifiesIt) {
  struct PickupCase {
    const char* name;
    const char* file;  // nullptr: no file
    const char* defaultSetting;
    const char* sensorPassword;
    bool inWorkingFolder;  // the PASS folder under the current directory, as the program uses it
    const char* expected;
    bool accepted;
  };
  // Traces: "abcdefgh12" yields its first 8 bytes. "abcde" is too short, so the configured default
  // is used. With no file and a sensor holding "zzzzzzzz", the default is sent and rejected.
  const PickupCase cases[] = {
      {"stored file", "abcdefgh12", "rudobexa", "abcdefgh", false, "abcdefgh", true},
      {"file shorter than 8 bytes", "abcde", "rudobexa", "rudobexa", false, "rudobexa", true},
      {"no file: the configured default", nullptr, "qwertyui", "qwertyui", false, "qwertyui", true},
      {"no file, sensor has its own", nullptr, "rudobexa", "zzzzzzzz", false, "rudobexa", false},
      {"working folder", "workdir1", "rudobexa", "workdir1", true, "workdir1", true},
  };
  // Saved so the working directory can be restored after the cases that change it.
  const std::filesystem::path home = std::filesystem::current_path();
  for (const PickupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared each round so a file written for one case does not leak into the next.
    std::filesystem::remove(work_ / "PASS" / "1234567.pass.txt");
    if (c.file) WritePasswordFile(c.file);
    TContactOptions options = FastOptions();
    options.Passwords.DefaultPassword = c.defaultSetting;
    // No password folder is set here, so the lookup falls to PASS under the current directory.
    if (c.inWorkingFolder) {
      std::filesystem::current_path(work_);
    } else {
      options.Passwords.PasswordFolder = work_ / "PASS";
    }
    TRig rig;
    TSimSensorConfig config = Sensor(7);
    config.Password = c.sensorPassword;
    rig.line.AddSensor(config);
    rig.Start(0, options);
    rig.PostConnect(7, 19200);
    const bool found = rig.events.WaitFor(Found, BoundMs);
    // Restored before the assertion, because a failing ASSERT returns from the test and would
    // leave the process in the temporary folder.
    std::filesystem::current_path(home);
    ASSERT_TRUE(found);
    EXPECT_EQ(rig.dut->LinkState().CurrentPassword(), PasswordOf(c.expected));
    EXPECT_EQ(rig.dut->PasswordAccepted(), c.accepted);
    const std::vector<TLoggedRequest> checks = Only(rig.line.Requests(), IsPasswordCheck);
    // Exactly one password check per connect, whether accepted or not.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].Request.Password, PasswordOf(c.expected));
  }
}

TEST_F(ContactPasswordTest, PasswordSetByTheDriver_isKeptAndNotVerifiedOnConnect) {
  WritePasswordFile("abcdefgh");
  TContactOptions options = FastOptions();
  options.Passwords.PasswordFolder = work_ / "PASS";
  TRig rig;
  rig.line.AddSensor(Sensor(7));
  TContactDut& dut = rig.Create(0, options);
  // Only an 8-byte password is taken; 7 and 9 bytes are refused and leave the stored password
  // empty.
  EXPECT_FALSE(dut.SetCurrentPassword("1234567", 7));
  EXPECT_FALSE(dut.SetCurrentPassword("123456789", 9));
  EXPECT_TRUE(dut.LinkState().PasswordEmpty());
  EXPECT_TRUE(dut.SetCurrentPassword("mypasswd", 8));
  dut.Start();
  rig.PostConnect(7, 19200);
  ASSERT_TRUE(rig.events.WaitFor(Found, BoundMs));
  EXPECT_EQ(dut.LinkState().CurrentPassword(), PasswordOf("mypasswd"));
  // A password set by the driver is neither replaced by the file nor checked against the sensor.
  EXPECT_TRUE(Only(rig.line.Requests(), IsPasswordCheck).empty());
  EXPECT_FALSE(dut.PasswordAccepted());
}

TEST(ContactSearch, AllSpeeds_findsEachSensorAtItsSpeed_andRestoresTheLineSpeed) {
  TRig rig;
  rig.line.AddSensor(Sensor(9, 19200));
  rig.line.AddSensor(Sensor(7, 19200));
  rig.line.AddSensor(Sensor(3, 57600));
  rig.line.AddSensor(Sensor(7, 115200));
  // Captures the list size when "search done" is emitted, proving the list is filled before that
  // event.
  std::size_t listedAtSearchDone = 0;
  rig.events.Inspect = [&](const std::string& line) {
    if (line == "search done") listedAtSearchDone = rig.devices.Size();
  };
  // The line starts at 9600; a search argument of 0 runs through every speed, and 9600 must be
  // restored afterwards.
  rig.Start(9600);
  rig.dut->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(0));
  ASSERT_TRUE(rig.events.WaitFor(SearchEnded, BoundMs));

  const std::vector<DevListStruct> found = rig.devices.Snapshot();
  ASSERT_EQ(found.size(), 4u);
  // Sorted by speed, then address within a speed: 9 was added before 7 at 19200 but is listed
  // after it.
  const std::pair<int, int> expected[] = {{7, 19200}, {9, 19200}, {3, 57600}, {7, 115200}};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].DevAddress, expected[i].first);
    EXPECT_EQ(found[i].DevSpeed, expected[i].second);
    EXPECT_EQ(found[i].DevNumber, "0");
  }
  EXPECT_EQ(listedAtSearchDone, 4u);

  const std::vector<TLoggedRequest> passes = rig.line.Requests();
  // One broadcast per speed with one stop bit; the two-stop-bit pass runs only when nobody
  // answered.
  ASSERT_EQ(passes.size(), 5u) << "sensors answered: no second pass";
  const int speeds[] = {9600, 19200, 38400, 57600, 115200};
  // The wait falls as speed rises, 2175 ms at 9600 and 1112 ms at 19200, and stays at 1000 ms from
  // 38400 up.
  const int waits[] = {2175, 1112, 1000, 1000, 1000};
  for (std::size_t i = 0; i < passes.size(); ++i) {
    EXPECT_TRUE(passes[i].Search);
    EXPECT_EQ(passes[i].Request.Address, BroadcastAddress);
    EXPECT_EQ(passes[i].SpeedBaud, speeds[i]);
    EXPECT_EQ(passes[i].StopBits, 1);
    EXPECT_EQ(passes[i].WaitMs, waits[i]);
  }
  EXPECT_EQ(rig.line.LineSettings().back(), (TLineSetting{9600, 1}));
  const std::vector<std::string> lines = rig.events.Lines();
  // After the search starts, exactly these three lines follow, with no status lines in between.
  const auto started = std::find(lines.begin(), lines.end(), SearchStarted);
  ASSERT_NE(started, lines.end());
  EXPECT_EQ(std::vector<std::string>(started, lines.end()),
            (std::vector<std::string>{SearchStarted, "search done", SearchEnded}));
}

TEST(ContactSearch, NobodyAnswersWithOneStopBit_secondPassWithTwoFindsTheSensor) {
  TRig rig;
  TSimSensorConfig config = Sensor(5, 19200);
  // The sensor ignores one-stop-bit frames, so the first pass gets no answer.
  config.OneStopBit = false;
  rig.line.AddSensor(config);
  rig.Start(19200);
  rig.dut->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(19200));
  ASSERT_TRUE(rig.events.WaitFor(SearchEnded, BoundMs));

  const std::vector<TLoggedRequest> passes = rig.line.Requests();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].StopBits, 1);
  EXPECT_EQ(passes[1].StopBits, 2);
  EXPECT_EQ(passes[1].SpeedBaud, 19200);
  // Two stop bits get the same 1112 ms wait as one stop bit at this speed.
  EXPECT_EQ(passes[1].WaitMs, 1112);
  ASSERT_EQ(rig.devices.Size(), 1u);
  EXPECT_EQ(rig.devices.EntryAt(0)->DevAddress, 5);
  EXPECT_TRUE(rig.dut->TwoStopBits()) << "the line stays on two stop bits";

  // Selecting the entry connects on the line as the search left it.
  rig.PostConnect(5, 19200);
  ASSERT_TRUE(rig.events.WaitFor(Found, BoundMs));
}

TEST(ContactSearch, NothingFound_handsOverAnEmptyListAfterBothPasses) {
  TRig rig;
  // A stale entry is placed first to show that an empty result replaces the list rather than
  // leaving it.
  rig.devices.ReplaceDeviceList({{1, 9600, "0", ""}});
  rig.Start(38400);
  rig.dut->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(38400));
  ASSERT_TRUE(rig.events.WaitFor(SearchEnded, BoundMs));
  EXPECT_EQ(rig.devices.Size(), 0u);
  // One speed, two passes, one request each.
  EXPECT_EQ(rig.line.Requests().size(), 2u);
  EXPECT_EQ(rig.events.Count("search done"), 1u);
}

TEST(ContactSearch, OneSpeedOnALineWithoutSpeed_searchesAtTheRequestedSpeed) {
  TRig rig;
  rig.line.AddSensor(Sensor(7, 57600));
  // Line speed 0 means none set; the search uses the speed it is given, with the 1000 ms wait of
  // that speed.
  rig.Start(0);
  rig.dut->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(57600));
  ASSERT_TRUE(rig.events.WaitFor(SearchEnded, BoundMs));
  ASSERT_EQ(rig.devices.Size(), 1u);
  EXPECT_EQ(rig.devices.EntryAt(0)->DevSpeed, 57600);
  EXPECT_EQ(rig.line.Requests().front().WaitMs, 1000);
}

}  // namespace
