// The BLE link end to end: our libRLUSB.so loaded with QLibrary, talking over local sockets to simulated
// adapters in this process, and the contact thread scanning, connecting and exchanging frames through it.

#include "BleCodec.h"
#include "SensorOperations.h"
#include "SerialPorts.h"
#include "SimBleWire.h"
#include "TAdapterLibrary.h"
#include "TBleTransport.h"
#include "TContactDut.h"
#include "TRecordingEvents.h"
#include "TSimBleAdapter.h"
#include "TSimBus.h"
#include "TTareTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Bounds for events that come within a few hundred ms with the short timings below.
constexpr int EventBoundMs = 5000;

// Also checks that every scanned entry has address 0 and speed 0. The pairs returned are the
// device number and the advertised name.
std::vector<std::pair<std::string, std::string>> NumbersAndNames(const std::vector<DevListStruct>& list) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const DevListStruct& entry : list) {
    EXPECT_EQ(entry.DevAddress, 0);
    EXPECT_EQ(entry.DevSpeed, 0);
    entries.emplace_back(entry.DevNumber, entry.DevName);
  }
  return entries;
}

}  // namespace

TEST(BleCodec, ParseScanList_nameForms) {
  using TEntries = std::vector<std::pair<std::string, std::string>>;
  struct TCase {
    const char* Name;
    std::string Answer;
    TEntries Expected;
  };
  // The number is read without leading zeros, and a short number is padded to eight digits in the
  // name. The t form joins digits across commas, so "t12,3" gives 123.
  const TCase cases[] = {
      {"dash and plain forms",
       "BLE_SCAN_LIST:PEMU-00000123,PEMU00000045;",
       {{"123", "PEMU-00000123"}, {"45", "PEMU00000045"}}},
      {"t form takes the rest without separators", "BLE_SCAN_LIST:t12,3;", {{"123", "t123"}}},
      {"t form after a product name", "BLE_SCAN_LIST:PEMU-00000001,t99;", {{"1", "PEMU-00000001"}, {"99", "t99"}}},
      {"short number padded to eight digits", "BLE_SCAN_LIST:PEMU-7;", {{"7", "PEMU-00000007"}}},
      {"noise skipped character by character", "BLE_SCAN_LIST:xx,PEMU-00000007;", {{"7", "PEMU-00000007"}}},
      {"the prefix is never read as a name", "PEMU-00000001,PEMU-00000002;", {{"2", "PEMU-00000002"}}},
      {"prefix only", "BLE_SCAN_LIST:", {}},
      {"shorter than the prefix", "BLE_SC", {}},
      {"product word without a number", "BLE_SCAN_LIST:PEMU-,PEMUx;", {}},
      {"stops at the zero terminator",
       std::string("BLE_SCAN_LIST:PEMU-00000005;\0PEMU-00000006", 42),
       {{"5", "PEMU-00000005"}}},
  };
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    // The list is seeded with one entry to show that ParseScanList appends and returns only the
    // count it added. The seed is erased before comparing.
    std::vector<DevListStruct> list(1);  // entries are appended after what is there
    const std::size_t added = ParseScanList(testCase.Answer, list);
    EXPECT_EQ(added, testCase.Expected.size());
    list.erase(list.begin());
    EXPECT_EQ(NumbersAndNames(list), testCase.Expected);
  }
}

TEST(BleCodec, AdapterEntryNames) {
  // Leading zeros of the minor version are dropped, so "BLE_DN-10.03" becomes "BLE-10.3".
  EXPECT_EQ(AdapterEntryName("BLE_DN-2.1"), std::optional<std::string>("BLE-2.1"));
  EXPECT_EQ(AdapterEntryName("BLE_DN-10.03"), std::optional<std::string>("BLE-10.3"));
  for (const char* answer : {"BLE_DN-2", "BLE_DN-2.", "BLE_DN-.1", "BLE_DN2.1", "", "NO_DATA;"}) {
    SCOPED_TRACE(answer);
    EXPECT_FALSE(AdapterEntryName(answer));
  }
  EXPECT_TRUE(IsBleEntryName("BLE-2.1"));
  // "BLE-02.1" is refused even though it looks like an entry name, because a leading zero is not
  // part of the form.
  for (const char* name : {"BLE-2", "BLE-2.1x", "BLE", "/dev/ttyS0", "ttyUSB0", "BLE-02.1"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsBleEntryName(name));
  }
}

class BleLink : public ::testing::Test {
 protected:
  // The socket variable is saved here so TearDown can restore the environment as it was for later
  // tests.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    savedVariable_ = qgetenv(RlusbSocketVariable);
    hadVariable_ = qEnvironmentVariableIsSet(RlusbSocketVariable);
  }

  void TearDown() override {
    // The contact thread is stopped first, while the transport, library and adapters it uses still
    // exist.
    dut_.reset();
    if (hadVariable_) {
      qputenv(RlusbSocketVariable, savedVariable_);
    } else {
      qunsetenv(RlusbSocketVariable);
    }
  }

  // Capabilities default to 1. The scan test passes 0 for a sensor without a Bluetooth module.
  TSimSensor& AddBtSensor(std::uint32_t serial, std::uint8_t address = 1, std::uint32_t caps = 1) {
    TSimSensorConfig config;
    config.Address = address;
    config.SerialNumber = serial;
    config.Capabilities = caps;
    return bus_.AddSensor(config);
  }

  // Starts the adapters and names them, in this order, to the library.
  TSimBleAdapter& AddAdapter(std::uint32_t serial, bool answersVersion = true, int major = 2, int minor = 1) {
    // Every adapter gets its own socket file in the temporary folder, numbered in the order it was
    // added.
    const std::string path =
        QDir(dir_.path()).filePath(QString("adapter%1.sock").arg(adapters_.size())).toStdString();
    adapters_.push_back(
        std::make_unique<TSimBleAdapter>(bus_, TSimBleAdapterConfig{path, serial, major, minor, answersVersion}));
    EXPECT_TRUE(adapters_.back()->Start()) << adapters_.back()->ErrorText();
    // The variable holds the colon-separated sockets of all adapters added so far and is set again
    // after each one.
    socketPaths_ += (socketPaths_.isEmpty() ? "" : ":") + QByteArray::fromStdString(path);
    qputenv(RlusbSocketVariable, socketPaths_);
    return *adapters_.back();
  }

  // Lists the adapters, opens the one found and starts a contact thread on it with short pauses.
  void StartLink() {
    ASSERT_TRUE(library_.LoadAdapterLibrary());
    std::vector<TPortEntry> ports;
    library_.ListBleAdapters(ports);
    ASSERT_EQ(ports.size(), 1u);
    ASSERT_TRUE(library_.OpenAdapter());
    // The transport keeps a reference to the library, so the library must stay open while the
    // transport exists.
    transport_ = std::make_unique<TBleTransport>(library_, 5);
    TContactOptions options;
    // The timings are copied here, so any change to timings_ must come before StartLink.
    options.Timings = timings_;
    // The password folder lies inside the temporary folder, so any password files the thread keeps
    // stay out of the user's folders.
    options.Passwords.PasswordFolder = QDir(dir_.path()).filePath("PASS").toStdString();
    options.Operations = SensorOperationTable();
    dut_ = std::make_unique<TContactDut>(*transport_, events_, devices_, 0, options);
    dut_->Start();
  }

  void Connect(const std::string& name) {
    auto device = std::make_unique<DevListStruct>();
    device->DevName = name;
    // The device entry is handed over to the contact thread with the message.
    dut_->Post(WM_DUT_CONNECT_BLE, std::move(device));
  }

  std::vector<std::string> StatusLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : events_.Lines()) {
      if (line.starts_with("status ")) lines.push_back(line);
    }
    return lines;
  }

  // Whether a write through the library reaches `adapter`: it does through the adapter the library has open.
  bool WriteReaches(const TSimBleAdapter& adapter) {
    // Sends one version request through the library and reports whether this adapter's command
    // count rose.
    const std::size_t before = adapter.Commands().size();
    const std::string command = "READ_BLE_VERSION";
    library_.AdapterWrite(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
    return adapter.Commands().size() > before;
  }

  static std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  TSimBus bus_;
  QTemporaryDir dir_;
  std::vector<std::unique_ptr<TSimBleAdapter>> adapters_;
  TAdapterLibrary library_;
  TRecordingEvents events_;
  TDeviceList devices_;
  std::unique_ptr<TBleTransport> transport_;
  std::unique_ptr<TContactDut> dut_;  // last: ends before everything it uses
  // Short pauses let each event arrive well within EventBoundMs.
  TContactTimings timings_ = [] {
    TContactTimings timings;
    timings.PollWindowMs = 50;
    timings.BlePowerOffMs = 20;
    timings.BleCommandPauseMs = 5;
    timings.BleScanMs = 5;
    timings.BleStatusPollMs = 5;
    return timings;
  }();

 private:
  QByteArray socketPaths_;
  QByteArray savedVariable_;
  bool hadVariable_ = false;
};

TEST_F(BleLink, LoadAdapterLibrary_takesTheProgramFolderFirst) {
  ASSERT_TRUE(library_.LoadAdapterLibrary()) << "libRLUSB.so next to the tests";
  EXPECT_TRUE(library_.FileName().startsWith(QCoreApplication::applicationDirPath()))
      << library_.FileName().toStdString();
}

TEST_F(BleLink, LibraryWithoutPurge_givesNoBleAndLeavesTheSerialPortsAlone) {
  AddAdapter(30001);
  const QString brokenLibrary = QDir(QCoreApplication::applicationDirPath()).filePath("RLUSB_no_purge");
  // The library without a purge function is refused and nothing from it counts as loaded.
  EXPECT_FALSE(library_.Load({brokenLibrary}));
  EXPECT_FALSE(library_.Loaded());

  // The extra port stands in for the serial list. BLE listing must add nothing after it and keep
  // it last.
  std::vector<TPortEntry> ports = ListSerialPorts({"/tmp/pemu-extra-port"});
  const std::size_t serialCount = ports.size();
  library_.ListBleAdapters(ports);
  ASSERT_EQ(ports.size(), serialCount);
  EXPECT_EQ(ports.back().Path, "/tmp/pemu-extra-port");
  EXPECT_FALSE(library_.OpenAdapter());
  const std::uint8_t command[] = {'B'};
  EXPECT_EQ(library_.AdapterWrite(command, 1), 0);
  EXPECT_TRUE(adapters_[0]->Commands().empty());
}

TEST_F(BleLink, TwoAdapters_onlyTheSecondAnswers_listsTheSecond) {
  TSimBleAdapter& silent = AddAdapter(30001, false);
  TSimBleAdapter& answering = AddAdapter(30002, true, 2, 1);
  ASSERT_TRUE(library_.LoadAdapterLibrary());
  std::vector<TPortEntry> ports;
  library_.ListBleAdapters(ports);
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].Name, "BLE-2.1");
  EXPECT_EQ(ports[0].Path, "BLE-2.1");
  EXPECT_EQ(ports[0].LinkKind, LinkBle);
  // Each adapter was probed once with a version request, but only the one that answered is listed.
  EXPECT_EQ(silent.Commands(), std::vector<std::string>{"READ_BLE_VERSION"});
  EXPECT_EQ(answering.Commands(), std::vector<std::string>{"READ_BLE_VERSION"});
  // The listing closes what it probed, so writes reach nothing until OpenAdapter.
  EXPECT_FALSE(WriteReaches(answering)) << "the listing leaves no adapter open";
  ASSERT_TRUE(library_.OpenAdapter());
  EXPECT_TRUE(WriteReaches(answering));
  EXPECT_FALSE(WriteReaches(silent));
}

TEST_F(BleLink, NoAdapterAnswers_listsNothing) {
  ASSERT_TRUE(library_.LoadAdapterLibrary());
  qputenv(RlusbSocketVariable, QDir(dir_.path()).filePath("nobody.sock").toUtf8());
  std::vector<TPortEntry> ports;
  library_.ListBleAdapters(ports);
  EXPECT_TRUE(ports.empty());
  EXPECT_FALSE(library_.OpenAdapter());
  std::uint8_t buffer[16];
  EXPECT_EQ(library_.AdapterRead(buffer, sizeof buffer), 0u);  // nothing open
}

TEST_F(BleLink, ListingWhileTheLinkRuns_neverProbesTheAdapterInUse) {
  TSimBleAdapter& adapter = AddAdapter(30005, true, 3, 4);
  ASSERT_TRUE(library_.LoadAdapterLibrary());
  std::vector<TPortEntry> ports;
  library_.ListBleAdapters(ports);
  ASSERT_TRUE(library_.OpenAdapter());
  const std::size_t commandsBefore = adapter.Commands().size();

  std::vector<TPortEntry> again;
  // A second listing while the adapter is open sends it no probe, yet still names it with its
  // version, 3.4.
  library_.ListBleAdapters(again);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].Name, "BLE-3.4");
  EXPECT_EQ(adapter.Commands().size(), commandsBefore);
  EXPECT_TRUE(WriteReaches(adapter)) << "still open";
  // After closing, OpenAdapter still finds the adapter through that second listing.
  library_.CloseAdapter();
  EXPECT_TRUE(library_.OpenAdapter()) << "the listing still names the adapter in use";
  EXPECT_TRUE(WriteReaches(adapter));
}

TEST_F(BleLink, Scan_findsBothNameFormsAndTheTForm) {
  AddBtSensor(123);
  TSimBleAdapter& adapter = AddAdapter(30001);
  AddBtSensor(45, 2);
  adapter.SetAdvertisedName(45, "PEMU00000045");
  AddBtSensor(777, 3);
  adapter.SetAdvertisedName(777, "t777");
  // Capabilities 0: this sensor has no Bluetooth module and must not appear in the scan results.
  AddBtSensor(999, 4, 0);  // no Bluetooth module
  StartLink();

  dut_->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(0));
  ASSERT_TRUE(events_.WaitFor("status Поиск закончен", EventBoundMs));
  EXPECT_EQ(NumbersAndNames(devices_.Snapshot()),
            (std::vector<std::pair<std::string, std::string>>{
                {"123", "PEMU-00000123"}, {"45", "PEMU00000045"}, {"777", "t777"}}));
  std::vector<std::string> commands = adapter.Commands();
  // The first command is the version request from StartLink's listing.
  commands.erase(commands.begin());  // the listing's version request
  // The scan disconnects, switches BLE power off and on, then scans and reads once with the PEMU
  // filter and once with the t filter.
  EXPECT_EQ(commands, (std::vector<std::string>{"DISCONNECT;", "BLE_PWR_OFF;", "BLE_PWR_ON;", "BLE_SCAN_F:PEMU;",
                                                "BLE_SCAN_READ;", "BLE_SCAN_F:t;", "BLE_SCAN_READ;"}));
  const std::vector<std::string> lines = events_.Lines();
  const std::vector<std::string> expected = {"status Поиск начат", "action show Поиск устройств", "action hide",
                                             "search done", "status Поиск закончен"};
  std::vector<std::string> seen;
  // The lines are filtered to the expected ones, so their order is checked whatever other lines
  // come between them.
  for (const std::string& line : lines) {
    if (std::find(expected.begin(), expected.end(), line) != expected.end()) seen.push_back(line);
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(BleLink, Connect_succeeds_checksTheSensorThenReadsItsSettings) {
  AddBtSensor(123);
  TSimBleAdapter& adapter = AddAdapter(30001);
  adapter.SetDiscoverySteps(3);
  StartLink();
  // A BLE link keeps the address and ignores the speed: neither starts a check.
  dut_->Post(WM_DUT_SET_SPEED, 19200);
  dut_->Post(WM_DUT_SET_ADDRESS, 7);
  Connect("PEMU-00000123");
  ASSERT_TRUE(events_.WaitFor("status Подключились", EventBoundMs));
  EXPECT_TRUE(dut_->Connected());
  EXPECT_EQ(dut_->CurrentAddress(), 7);
  EXPECT_EQ(events_.LastApplied().SerialNumber, 123u);
  EXPECT_EQ(adapter.ConnectedName(), "PEMU-00000123");
  const std::vector<std::string> statuses = StatusLines();
  ASSERT_GE(statuses.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.begin() + 2),
            (std::vector<std::string>{"status Подключаемся", "status Подключились"}));
  // One progress update is expected for each of the three discovery steps set above.
  EXPECT_EQ(CountOf(events_.Lines(), "action update Подключаемся"), 3u);

  ASSERT_TRUE(events_.WaitFor("status Настройки считаны", EventBoundMs)) << "the settings read after connecting";
  const std::vector<std::uint8_t> frames = adapter.FrameCommands();
  ASSERT_GE(frames.size(), 2u);
  // The first frame is the plain parameter read. The password-protected read comes later among the
  // frames.
  EXPECT_EQ(frames[0], CMD_READ_PARAMS);  // the connection check comes first
  EXPECT_NE(std::find(frames.begin(), frames.end(), CMD_READ_PARAMS_PW), frames.end());
}

TEST_F(BleLink, Connect_sensorRefuses_reportsNotConnectedAndSendsNoFrame) {
  AddBtSensor(123);
  TSimBleAdapter& adapter = AddAdapter(30001);
  adapter.SetConnectRefused(true);
  StartLink();
  Connect("PEMU-00000123");
  ASSERT_TRUE(events_.WaitFor("disconnected", EventBoundMs));
  EXPECT_EQ(StatusLines(), (std::vector<std::string>{"status Подключаемся", "status Прибор не подключен"}));
  EXPECT_FALSE(dut_->Connected());
  EXPECT_TRUE(adapter.FrameCommands().empty());
}

TEST_F(BleLink, Connect_neverSettles_givesUpAfterTenPolls) {
  AddBtSensor(123);
  TSimBleAdapter& adapter = AddAdapter(30001);
  adapter.SetConnectHangs(true);
  StartLink();
  Connect("PEMU-00000123");
  ASSERT_TRUE(events_.WaitFor("status Прибор не подключен", EventBoundMs));
  const std::vector<std::string> commands = adapter.Commands();
  // The status is polled ten times and the attempt ends with DISCONNECT, before any frame is sent.
  EXPECT_EQ(CountOf(commands, "BLE_GET_CONN_STATUS"), 10u);
  EXPECT_EQ(commands.back(), "DISCONNECT;");  // the adapter's attempt is called off
  EXPECT_TRUE(adapter.FrameCommands().empty());
  EXPECT_FALSE(dut_->Connected());
}

TEST_F(BleLink, Connect_terminateWhileWaiting_endsTheThreadAtOnce) {
  AddBtSensor(123);
  TSimBleAdapter& adapter = AddAdapter(30001);
  adapter.SetConnectHangs(true);
  // A 60-second poll pause keeps the thread inside a long wait. Wait returning within EventBoundMs
  // shows the terminate request cuts that wait short.
  timings_.BleStatusPollMs = 60000;
  StartLink();
  Connect("PEMU-00000123");
  ASSERT_TRUE(events_.WaitFor("action show Подключаемся", EventBoundMs));
  dut_->RequestTerminate();
  EXPECT_TRUE(dut_->Wait(EventBoundMs));
  // A thread told to end reports no failed connection.
  EXPECT_EQ(CountOf(StatusLines(), "status Прибор не подключен"), 0u);
}

TEST_F(BleLink, Connect_emptyName_doesNothing) {
  AddBtSensor(123);
  AddAdapter(30001);
  StartLink();
  // The empty name produces no "connecting" status. Only the second Connect produces one.
  Connect("");
  Connect("PEMU-00000123");
  ASSERT_TRUE(events_.WaitFor("status Подключились", EventBoundMs));
  EXPECT_EQ(CountOf(StatusLines(), "status Подключаемся"), 1u);
}

TEST_F(BleLink, Exchange_replyInPiecesAndLateAnswers_isCollected) {
  struct TCase {
    const char* Name;
    std::size_t PieceBytes;
    int NoDataAnswers;
  };
  const TCase cases[] = {
      {"reply in pieces of 7 bytes", 7, 0},
      {"three N answers before each reply", TSimBleAdapter::DefaultPieceBytes, 3},
      {"both", 9, 2},
  };
  AddBtSensor(4242);
  TSimBleAdapter& adapter = AddAdapter(30001);
  StartLink();
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.Name);
    adapter.SetPieceBytes(testCase.PieceBytes);
    adapter.SetNoDataAnswers(testCase.NoDataAnswers);
    // Connecting again re-runs the check (and the settings read) over the new framing.
    const std::size_t connectedBefore = events_.Count("status Подключились");
    const std::size_t readBefore = events_.Count("status Настройки считаны");
    Connect("PEMU-00004242");
    ASSERT_TRUE(events_.WaitFor("status Подключились", EventBoundMs, connectedBefore + 1));
    EXPECT_TRUE(dut_->Connected());
    EXPECT_EQ(events_.LastApplied().SerialNumber, 4242u);
    EXPECT_TRUE(events_.WaitFor("status Настройки считаны", EventBoundMs, readBefore + 1));
    // Disconnect, so the next case connects afresh.
    dut_->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(0));
    ASSERT_TRUE(events_.WaitFor("status Поиск закончен", EventBoundMs, connectedBefore + 1));
  }
  const std::vector<std::string> commands = adapter.Commands();
  // Each BLE_STR_SEND is followed by more than three BLE_STR_GET on average, because the reply
  // comes in pieces or after N answers.
  EXPECT_GT(CountOf(commands, "BLE_STR_GET:"), 3 * CountOf(commands, "BLE_STR_SEND:"));
}

TEST_F(BleLink, TareWrite_overBle_goesInBatchesOfSix) {
  AddBtSensor(123);
  TSimBleAdapter& adapter = AddAdapter(30001);
  StartLink();
  // The password is set before connecting, so the tare write that follows can use it.
  ASSERT_TRUE(dut_->SetCurrentPassword("rudobexa", 8));
  Connect("PEMU-00000123");
  ASSERT_TRUE(events_.WaitFor("status Настройки считаны", EventBoundMs));
  // There are 35 points with distinct values. In batches of six they make 6+6+6+6+6+5, which is
  // six write frames.
  auto table = std::make_unique<TTareTable>(35);
  for (std::size_t i = 0; i < 35; ++i) {
    table->SetPoint(i, static_cast<std::int32_t>(i * 1000), static_cast<std::int32_t>(i * 100));
  }
  dut_->Post(WM_DUT_WRITE_TARE, std::move(table));
  ASSERT_TRUE(events_.WaitFor("tare-write end", EventBoundMs));
  const std::vector<std::uint8_t> frames = adapter.FrameCommands();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), CMD_WRITE_TARE), 6);
  // One "table written" status is expected for each batch frame.
  EXPECT_EQ(CountOf(StatusLines(), "status Таблица тарировки записана"), 6u);
}
