/*
 * Tests run a TSimBus of simulated sensors behind a pseudo-terminal and talk to it through a
 * TSimTestPort, the way the configurator's client would. The fixture starts the bus and then opens
 * the port on the bus's slave path. It keeps in step with the bus through the bus's count of
 * handled requests and, for bytes that get no reply, through the bus's frame log. The cases cover
 * search slots, line speed and stop bits, parameter reads, passwords, injected faults, wire
 * timing, recovery from bad framing, and stopping and restarting the bus.
 */
#include "SimSensorSetup.h"
#include "TSimBus.h"
#include "TSimTestPort.h"

#include "ParamIdLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// How long the client waits for a reply that is expected to come.
constexpr int ReplyTimeoutMs = 1000;
// For exchanges expected to fail: the client gives up this soon, and a late reply comes after it.
constexpr int ShortTimeoutMs = 300;
// An upper bound on waiting for anything the bus does; it is only reached when a test is already
// failing.
constexpr int BusEventBoundMs = 3000;

// Only the raw bytes of the answer frame are kept, so they can be compared with what the line
// carries.
TBytes SearchAnswer(std::uint8_t address) { return BuildSearchAnswer(address).Bytes; }

// Concatenation, used to build the expected line contents when several frames arrive back to back.
TBytes Joined(const TBytes& a, const TBytes& b) {
  TBytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

// The client's reading of search answers: 3E, address, FD, CRC-8; anything else is skipped byte by byte.
std::vector<int> FoundAddresses(const TBytes& bytes) {
  std::vector<int> found;
  for (std::size_t i = 0; i < bytes.size();) {
    // A match needs four bytes still left; a 0x3E that does not start a valid answer costs one
    // byte, so a real answer starting inside noise is still found.
    if (bytes[i] == ReplyStart && i + 4 <= bytes.size() && bytes[i + 2] == CMD_SEARCH &&
        Crc8(&bytes[i], 3) == bytes[i + 3]) {
      found.push_back(bytes[i + 1]);
      // A whole answer is consumed at once, so its address and CRC bytes are never rescanned as a
      // start byte.
      i += 4;
    } else {
      ++i;
    }
  }
  return found;
}

class TSimBusTest : public ::testing::Test {
 protected:
  // The bus thread may still log into the members below; it ends before they go.
  void TearDown() override { Bus.Stop(); }

  void StartBus() {
    // The port is opened only after Start succeeds, because the slave path exists only once the
    // bus is running.
    ASSERT_TRUE(Bus.Start()) << Bus.ErrorText();
    Port = std::make_unique<TSimTestPort>(Bus.SlavePath());
    ASSERT_TRUE(Port->IsOpen());
  }

  // Sends a frame and collects what the line brings back once the bus has written every reply it meant to.
  TBytes Exchange(const TBytes& frame, std::size_t expectedBytes) {
    // The count is taken before sending, so the wait below is for this frame and not for one
    // handled earlier.
    const std::uint64_t before = Bus.RequestsHandled();
    // Stale bytes from an earlier exchange are discarded, so they cannot be mistaken for this
    // reply.
    Port->Flush();
    EXPECT_TRUE(Port->Send(frame));
    EXPECT_TRUE(Bus.WaitForRequests(before + 1, BusEventBoundMs));
    // Search passes 0 here and leaves all collection to Drain.
    TBytes got = Port->ReadBytes(expectedBytes, BusEventBoundMs);
    // Anything beyond expectedBytes is appended, so extra or interleaved bytes make the comparison
    // fail instead of staying unread.
    return Joined(got, Drain());
  }

  TBytes Search() { return Exchange(RequestFrame(BroadcastAddress, CMD_SEARCH), 0); }

  // What is left on the line after the bus has gone quiet; bytes already written arrive within moments.
  TBytes Drain() {
    EXPECT_TRUE(Bus.WaitForRequests(Bus.RequestsHandled(), BusEventBoundMs));
    // Asks for a whole client buffer with a 100 ms bound, so it returns whatever arrives in that
    // window rather than a fixed count.
    return Port->ReadBytes(FrameBufferBytes, 100);
  }

  int Read(std::uint8_t address, const TBytes& ids, paramDUT& decoded, int timeoutMs = ReplyTimeoutMs) {
    TBytes data;
    // A positive result is the length of the reply's data; failures come back as the Transact*
    // codes the tests compare against.
    const int result = Port->Transact(address, CMD_READ_PARAMS, ids, timeoutMs, data);
    // On failure `decoded` is left untouched, so its earlier contents survive.
    if (result > 0) DecodeParams(data.data(), data.size(), decoded);
    return result;
  }

  // Keeps the bus's frame log, so a test can wait for what the bus did with bytes that get no reply.
  void WatchLog() {
    // The callback runs on the bus thread, so every access to LogLines goes through LogLock.
    Bus.SetFrameLog([this](const std::string& line) {
      std::lock_guard<std::mutex> guard(LogLock);
      LogLines.push_back(line);
      Logged.notify_all();
    });
  }

  bool WaitForLog(const std::string& prefix) {
    std::unique_lock<std::mutex> lock(LogLock);
    // The predicate is checked before the first wait and after every notification, so a line
    // logged before the wait began still counts.
    return Logged.wait_for(lock, std::chrono::milliseconds(BusEventBoundMs), [&] {
      return std::any_of(LogLines.begin(), LogLines.end(),
                         [&](const std::string& line) { return line.starts_with(prefix); });
    });
  }

  std::string LastLogLine() {
    std::lock_guard<std::mutex> guard(LogLock);
    // Returns an empty string when nothing has been logged yet.
    return LogLines.empty() ? std::string() : LogLines.back();
  }

  TSimBus Bus;
  std::unique_ptr<TSimTestPort> Port;
  std::mutex LogLock;
  std::condition_variable Logged;
  std::vector<std::string> LogLines;
};

// The sensor at 9600 baud is not heard at the port's default speed, and address 3 answers before 7
// even though it was added later.
TEST_F(TSimBusTest, Search_twoSensorsAtOneSpeed_answerInAddressSlotsWithoutCollision) {
  Bus.AddSensor(Sensor(7));
  Bus.AddSensor(Sensor(3));
  Bus.AddSensor(Sensor(5, 9600));
  StartBus();
  // Whole answers, lower address first, nothing interleaved; the 9600-baud sensor does not hear the search.
  const TBytes expected = Joined(SearchAnswer(3), SearchAnswer(7));
  EXPECT_EQ(Exchange(RequestFrame(BroadcastAddress, CMD_SEARCH), expected.size()), expected);
}

TEST_F(TSimBusTest, LineSpeed_sensorAtAnotherSpeed_isSilentUntilThePortMatches) {
  TSimSensor& sensor = Bus.AddSensor(Sensor(5, 9600));
  StartBus();
  // At a speed the sensor does not use, the search gets no answer at all.
  EXPECT_TRUE(Search().empty());
  paramDUT decoded;
  EXPECT_EQ(Read(5, {12}, decoded, ShortTimeoutMs), TransactNoReply);
  // A count of zero shows the request never reached the sensor; it was not heard and then refused.
  EXPECT_EQ(sensor.RequestsReceived(), 0u);

  // The second argument selects two stop bits; false keeps one stop bit while the speed changes to
  // the sensor's.
  ASSERT_TRUE(Port->SetLine(B9600, false));
  EXPECT_EQ(Exchange(RequestFrame(BroadcastAddress, CMD_SEARCH), 4), SearchAnswer(5));
  EXPECT_GT(Read(5, {12}, decoded), 0);
  // The reply carries the default config's serial number, because Sensor(5, 9600) sets no serial
  // number of its own.
  EXPECT_EQ(decoded.SerialNumber, TSimSensorConfig{}.SerialNumber);
}

TEST_F(TSimBusTest, StopBits_sensorsAnswerOnlyTheStopBitsTheyAccept) {
  // Address 4 accepts only two stop bits, 6 accepts only one, and 8 keeps the default of accepting
  // both.
  TSimSensorConfig twoOnly = Sensor(4);
  twoOnly.OneStopBit = false;
  TSimSensorConfig oneOnly = Sensor(6);
  oneOnly.TwoStopBits = false;
  Bus.AddSensor(twoOnly);
  Bus.AddSensor(oneOnly);
  Bus.AddSensor(Sensor(8));
  StartBus();
  // The configurator's first pass: one stop bit.
  EXPECT_EQ(FoundAddresses(Search()), (std::vector<int>{6, 8}));
  // Its second pass: two stop bits (CSTOPB).
  ASSERT_TRUE(Port->SetLine(B19200, true));
  EXPECT_EQ(FoundAddresses(Search()), (std::vector<int>{4, 8}));
  paramDUT decoded;
  // This read is made at two stop bits, which is the only setting sensor 4 accepts.
  EXPECT_GT(Read(4, {0}, decoded), 0);
  EXPECT_EQ(decoded.Address, 4);
}

TEST_F(TSimBusTest, ReadParams_connectionCheckAndPoll_decodeWithExactlyTheAskedIds) {
  TSimSensorConfig config = Sensor(7);
  config.SerialNumber = 1000007;
  config.FirmwareText = "PEMU-1.54";
  config.HardwareType = 40003;
  config.Capabilities = CapBluetooth | CapDryWet;
  Bus.AddSensor(config);
  StartBus();

  paramDUT check;
  ASSERT_GT(Read(7, TBytes(ConnectionCheckIds.begin(), ConnectionCheckIds.end()), check), 0);
  std::uint64_t expected = 0;
  // Present must hold exactly the bits of the ids asked for, so an extra or missing id in the
  // reply fails the test.
  for (std::uint8_t id : ConnectionCheckIds) expected |= ParamBit(id);
  EXPECT_EQ(check.Present, expected);
  EXPECT_EQ(check.HardwareType, 40003u);
  EXPECT_EQ(check.FirmwareText, "PEMU-1.54");
  EXPECT_EQ(check.SerialNumber, 1000007u);
  EXPECT_EQ(check.Capabilities, CapBluetooth | CapDryWet);
  EXPECT_EQ(check.LevelFull, 4095);
  EXPECT_FALSE(check.BootMode);

  paramDUT poll;
  // The poll list is built from the capabilities the check just reported, the same way the client
  // builds it.
  const std::vector<std::uint8_t> pollIds = BuildPollIdList(check.Capabilities);
  ASSERT_GT(Read(7, pollIds, poll), 0);
  expected = 0;
  for (std::uint8_t id : pollIds) expected |= ParamBit(id);
  EXPECT_EQ(poll.Present, expected);
}

TEST_F(TSimBusTest, BootMode_sensorInItsBootLoader_reportsStatusBit0OnTheLine) {
  TSimSensorConfig config = Sensor(2);
  config.BootMode = true;
  Bus.AddSensor(config);
  StartBus();
  paramDUT decoded;
  // Id 13 is enough to carry the status that shows boot mode.
  ASSERT_GT(Read(2, {13}, decoded), 0);
  EXPECT_TRUE(decoded.BootMode);
  EXPECT_EQ(decoded.Status & StatusBootLoader, StatusBootLoader);
}

TEST_F(TSimBusTest, ReadParamsPw_rightPasswordIsAnswered_wrongPasswordGetsSilence) {
  TSimSensorConfig config = Sensor(7);
  config.Password = "qwerty12";
  TSimSensor& sensor = Bus.AddSensor(config);
  StartBus();

  TBytes data;
  // PasswordOf turns the text into the request's password field; the 9 is the data length checked
  // below.
  ASSERT_EQ(Port->Transact(7, CMD_READ_PARAMS_PW, {18}, ReplyTimeoutMs, data, PasswordOf("qwerty12")), 9);
  // The configurator's password check: id 18, then the 8 password bytes.
  EXPECT_EQ(data, Joined({18}, TBytes{'q', 'w', 'e', 'r', 't', 'y', '1', '2'}));

  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS_PW, {18}, ShortTimeoutMs, data, PasswordOf("qwerty13")),
            TransactNoReply);
  // An all-default password field is refused just like a wrong one.
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS_PW, {18}, ShortTimeoutMs, data, TPassword{}), TransactNoReply);
  // Heard and refused, not lost on the way.
  EXPECT_EQ(sensor.RequestsReceived(), 3u);
}

// Each fault is injected for a single reply: after the faulted exchange, the same request must
// succeed again.
TEST_F(TSimBusTest, Faults_eachKind_givesTheClientItsFailureAndThenWearsOff) {
  TSimSensor& sensor = Bus.AddSensor(Sensor(7));
  StartBus();
  struct TCase {
    const char* Name;
    TSimFault Fault;
    int Expected;
  };
  const TCase cases[] = {
      {"silence", {.Kind = SimFaultSilence}, TransactNoReply},
      {"bad CRC", {.Kind = SimFaultBadCrc}, TransactBadFrame},
      {"wrong command code", {.Kind = SimFaultWrongCommand}, TransactWrongCommand},
      {"truncated after its header", {.Kind = SimFaultTruncate}, TransactBadFrame},
      {"truncated to 2 bytes", {.Kind = SimFaultTruncate, .KeepBytes = 2}, TransactBadFrame},
      {"noise ahead of the reply", {.Kind = SimFaultNoise}, TransactNoReply},
      {"another address", {.Kind = SimFaultOtherAddress}, TransactNoReply},
      {"address 0", {.Kind = SimFaultOtherAddress, .Address = 0}, TransactNoReply},
      {"late", {.Kind = SimFaultLate, .DelayMs = 2 * ShortTimeoutMs}, TransactNoReply},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    sensor.InjectFault(c.Fault);
    TBytes data;
    EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ShortTimeoutMs, data), c.Expected);
    // DelayMs is twice ShortTimeoutMs, so the reply is still on its way when Transact gives up.
    if (c.Fault.Kind == SimFaultLate) {
      // The right reply does come, after the client gave up.
      TBytes late = Port->ReadBytes(SerialReplyOverhead + 5, BusEventBoundMs);
      std::uint8_t command = 0;
      EXPECT_EQ(CheckReply(LinkSerial, late, 7, 0, command), 5);
    }
    // Leftover bytes, such as noise or a late reply, are cleared so the next Transact starts from
    // an empty line.
    Drain();
    EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), 5);
  }
}

TEST_F(TSimBusTest, Faults_countOffReplies_busFaultsHitAnySensor_andClearWorks) {
  TSimSensor& seven = Bus.AddSensor(Sensor(7));
  Bus.AddSensor(Sensor(3));
  StartBus();
  TBytes data;

  // Replies = 2 silences two replies in a row; the third request is answered.
  seven.InjectFault({.Kind = SimFaultSilence, .Replies = 2});
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ShortTimeoutMs, data), TransactNoReply);
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ShortTimeoutMs, data), TransactNoReply);
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), 5);

  // Sensor faults queue up in order.
  seven.InjectFault({.Kind = SimFaultBadCrc});
  seven.InjectFault({.Kind = SimFaultWrongCommand});
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), TransactBadFrame);
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), TransactWrongCommand);

  // A bus fault hits whichever sensor replies next: sensor 3 takes it, and sensor 7 afterwards is
  // unaffected.
  Bus.InjectFault({.Kind = SimFaultBadCrc});
  EXPECT_EQ(Port->Transact(3, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), TransactBadFrame);
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), 5);

  // Both queues are filled and then cleared, so an answer to the next request shows that both
  // ClearFaults calls emptied them.
  seven.InjectFault({.Kind = SimFaultSilence, .Replies = 5});
  Bus.InjectFault({.Kind = SimFaultSilence, .Replies = 5});
  seven.ClearFaults();
  Bus.ClearFaults();
  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), 5);
}

// A lost reply: the command is carried out all the same; a fault for one command code lets the others through.
TEST_F(TSimBusTest, LostReplies_ofOneCommand_areCarriedOutAndLetOtherCommandsPass) {
  TSimSensorConfig config = Sensor(7);
  // The fault counts only CMD_WRITE_PARAMS replies, so reads pass without using it up.
  config.Faults = {{.Kind = SimFaultSilence, .Replies = 1, .Command = CMD_WRITE_PARAMS}};
  TSimSensor& sensor = Bus.AddSensor(config);
  StartBus();
  TBytes data;
  const TPassword password = PasswordOf(config.Password);

  EXPECT_EQ(Port->Transact(7, CMD_READ_PARAMS, {12}, ReplyTimeoutMs, data), 5)
      << "not the command the fault waits for";
  EXPECT_EQ(Port->Transact(7, CMD_WRITE_PARAMS, {5, 42, 0}, ShortTimeoutMs, data, password), TransactNoReply);
  // The values are read from the sensor object directly, because the client got no reply to
  // confirm the write.
  EXPECT_EQ(sensor.Values().AverageTime, 42) << "the write was carried out";
  // 3 is the data length of a write reply; the fault's single reply was spent on the first write.
  EXPECT_EQ(Port->Transact(7, CMD_WRITE_PARAMS, {5, 43, 0}, ReplyTimeoutMs, data, password), 3) << "worn off";
  EXPECT_EQ(sensor.Values().AverageTime, 43);
}

TEST_F(TSimBusTest, Faults_onSearchAnswers_showAsTheClientWouldParseThem) {
  TSimSensor& seven = Bus.AddSensor(Sensor(7));
  Bus.AddSensor(Sensor(3));
  StartBus();
  // The fault's kind and address only: a table of whole faults trips a g++ 12 maybe-uninitialized false positive
  // at -O3.
  struct TCase {
    const char* Name;
    TSimFaultKind Kind;
    int Address;
    std::vector<int> Found;
  };
  // With Sensor 7 faulted, a bad CRC or a wrong command byte makes the parser drop 7's answer,
  // noise bytes are skipped so 7 is still found, and an answer from another address shows up as 9.
  const TCase cases[] = {
      {"answer from address 9", SimFaultOtherAddress, 9, {3, 9}},
      {"bad CRC", SimFaultBadCrc, -1, {3}},
      {"not FD", SimFaultWrongCommand, -1, {3}},
      {"noise is skipped", SimFaultNoise, -1, {3, 7}},
      {"silence", SimFaultSilence, -1, {3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each iteration injects one fault for one search, so the next case starts with no fault left
    // on sensor 7.
    seven.InjectFault({.Kind = c.Kind, .Address = c.Address});
    EXPECT_EQ(FoundAddresses(Search()), c.Found);
  }
}

TEST_F(TSimBusTest, LiveValues_successivePolls_seeTheReadingsMove) {
  Bus.AddSensor(Sensor(7));
  StartBus();
  paramDUT first;
  ASSERT_GT(Read(7, {8, 9, 22}, first), 0);
  // The loop polls until PrimaryData changes or the bound runs out; the check after the loop then
  // fails if it never moved.
  const auto deadline = TClock::now() + std::chrono::milliseconds(BusEventBoundMs);
  paramDUT later;
  do {
    ASSERT_GT(Read(7, {8, 9, 22}, later), 0);
  } while (later.PrimaryData == first.PrimaryData && TClock::now() < deadline);
  EXPECT_NE(later.PrimaryData, first.PrimaryData);
  // Level stays within the 0..4095 scale reported as LevelFull.
  EXPECT_LE(later.Level, 4095);
}

TEST_F(TSimBusTest, WireTime_repliesComeNoSoonerThanTheLineAllows) {
  struct TCase {
    const char* Name;
    bool WireTime;
    speed_t PortSpeed;
    std::uint32_t Speed;
    bool TwoStopBits;
    std::uint8_t Command;
    TBytes Ids;
    std::size_t ReplyBytes;
  };
  const TCase cases[] = {
      {"search slot of address 20, no wire time", false, B19200, 19200, false, CMD_SEARCH, {}, 4},
      {"search slot of address 20 with wire time", true, B9600, 9600, false, CMD_SEARCH, {}, 4},
      {"251 with two stop bits", true, B9600, 9600, true, CMD_READ_PARAMS, {11}, SerialReplyOverhead + 17},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own bus, because the sensor speed and the wire-time setting must be fixed
    // before Start.
    TSimBus bus;
    bus.AddSensor(Sensor(20, c.Speed));
    bus.SetWireTime(c.WireTime);
    ASSERT_TRUE(bus.Start());
    TSimTestPort port(bus.SlavePath(), c.PortSpeed, c.TwoStopBits);
    // A search goes to the broadcast address; a read goes to the sensor at 20.
    const std::uint8_t address = c.Command == CMD_SEARCH ? BroadcastAddress : 20;
    const TBytes frame = RequestFrame(address, c.Command, c.Ids);

    auto minimum = std::chrono::microseconds(0);
    const int stopBits = c.TwoStopBits ? 2 : 1;
    // Address 20 waits SearchSlotChars*20 character times at one stop bit before answering, even
    // without wire time.
    if (c.Command == CMD_SEARCH) minimum += TSimBus::WireDuration(TSimBus::SearchSlotChars * 20, c.Speed, 1);
    // With wire time on, the request and the reply also take their own line time at the case's
    // stop bits.
    if (c.WireTime) minimum += TSimBus::WireDuration(frame.size() + c.ReplyBytes, c.Speed, stopBits);

    const auto sent = TClock::now();
    ASSERT_TRUE(port.Send(frame));
    EXPECT_EQ(port.ReadBytes(c.ReplyBytes, BusEventBoundMs).size(), c.ReplyBytes);
    // Only a lower bound is checked; scheduling can add delay but must never make the reply early.
    EXPECT_GE(TClock::now() - sent, minimum);
  }
}

TEST_F(TSimBusTest, Framing_noiseBadFramesAndAbandonedFrames_doNotCostTheNextRequest) {
  Bus.AddSensor(Sensor(7));
  WatchLog();
  StartBus();
  const TBytes request = RequestFrame(7, CMD_READ_PARAMS, {12});
  const std::size_t replyBytes = SerialReplyOverhead + 5;

  // Stray bytes ahead of a request, even a start byte, are skipped.
  EXPECT_EQ(Exchange(Joined({0x00, 0x3E, 0x31, 0x99, 0x55}, request), replyBytes).size(), replyBytes);

  // A request with a bad CRC is not answered.
  TBytes damaged = request;
  // XOR with 0xFF always changes the byte, so the frame is certain to fail its check.
  damaged.back() ^= 0xFF;
  Port->Flush();
  ASSERT_TRUE(Port->Send(damaged));
  // A frame with no reply gives nothing to read, so the test waits on the bus's log entry instead.
  ASSERT_TRUE(WaitForLog("rx bad crc"));
  EXPECT_TRUE(Drain().empty());

  // A header that announces 4000 bytes and then stops is given up, so the next request is not swallowed by it.
  ASSERT_TRUE(Port->Send({0x31, 0x07, 0x82, 0xA0, 0x0F, 0x00}));
  // The log shows the stalled header was dropped before the real request is sent, so the request
  // cannot be read as its missing body.
  ASSERT_TRUE(WaitForLog("rx dropped 31 07 82 A0 0F 00"));
  EXPECT_EQ(Exchange(request, replyBytes).size(), replyBytes);
  EXPECT_TRUE(LastLogLine().starts_with("tx 3E 07 92 0D 00 00 FB 0C")) << LastLogLine();
}

TEST_F(TSimBusTest, Stop_withAClientAttachedAndAReplyPending_endsAtOnceAndHangsUpTheClient) {
  TSimSensor& sensor = Bus.AddSensor(Sensor(7));
  WatchLog();
  StartBus();
  // A 60-second delay keeps a reply pending for the rest of the test unless Stop drops it.
  sensor.InjectFault({.Kind = SimFaultLate, .DelayMs = 60'000});
  ASSERT_TRUE(Port->Send(RequestFrame(7, CMD_READ_PARAMS, {12})));
  // Waiting for the log entry guarantees Stop runs while the reply is still pending.
  ASSERT_TRUE(WaitForLog("rx 31 07"));

  // Stop runs on another thread, so a hang shows up as a timeout instead of blocking the test run.
  auto stopped = std::async(std::launch::async, [&] { Bus.Stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(BusEventBoundMs)), std::future_status::ready);
  EXPECT_FALSE(Bus.Running());
  // Stop is called again here and once more in TearDown, so it has to accept a bus that is already
  // stopped.
  Bus.Stop();

  // The client end must see a hang-up, with read returning end of file or an error, rather than
  // blocking.
  pollfd wait = {Port->Handle(), POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, BusEventBoundMs), 1);
  EXPECT_NE(wait.revents & POLLHUP, 0);
  std::uint8_t byte = 0;
  EXPECT_LE(read(Port->Handle(), &byte, 1), 0);

  // The same bus serves again on a new pseudo-terminal, without the dropped reply.
  ASSERT_TRUE(Bus.Start());
  // A fresh port is opened on the new slave path; the old handle belongs to the pseudo-terminal
  // that was hung up.
  Port = std::make_unique<TSimTestPort>(Bus.SlavePath());
  paramDUT decoded;
  EXPECT_GT(Read(7, {12}, decoded), 0);
}

TEST_F(TSimBusTest, SensorLookup_followsTheCurrentAddress) {
  TSimSensor& sensor = Bus.AddSensor(Sensor(7));
  EXPECT_EQ(&Bus.Sensor(7), &sensor);
  EXPECT_EQ(Bus.FindSensor(8), nullptr);
  // Sensor throws std::out_of_range for an unknown address, while FindSensor returns nullptr.
  EXPECT_THROW(Bus.Sensor(8), std::out_of_range);
  // The address is changed through the sensor's own values, and the bus lookup follows it with no
  // re-registration.
  sensor.UpdateValues([](paramDUT& values) { values.Address = 8; });
  EXPECT_EQ(&Bus.Sensor(8), &sensor);
  EXPECT_EQ(Bus.SensorCount(), 1u);
}

}  // namespace
