// The built pemuctl over the BLE adapter: our libRLUSB.so next to it reaches a simulated adapter that this test
// serves on a local socket. Each scan takes the adapter's real pauses (about 7 s), so the cases stay few.

#include "PemuctlProcess.h"
#include "SimBleWire.h"
#include "TCliOptions.h"
#include "TSimBleAdapter.h"
#include "TSimBus.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Sensors sit on a simulated bus and are reached through a simulated BLE adapter. The adapter
// serves a socket in a temporary folder, and pemuctl finds that socket through an environment
// variable.
class PemuctlBle : public ::testing::Test {
 protected:
  // Without a valid temporary folder there is no socket path, so every test stops here.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // caps defaults to 1. A sensor added with 0 is left out of the search results, as the search
  // tests show.
  void AddBtSensor(std::uint32_t serial, std::uint8_t address, std::uint32_t caps = 1) {
    TSimSensorConfig config;
    config.Address = address;
    config.SerialNumber = serial;
    config.Capabilities = caps;
    bus_.AddSensor(config);
  }

  TSimBleAdapter& StartAdapter() {
    adapter_ = std::make_unique<TSimBleAdapter>(bus_, TSimBleAdapterConfig{SocketPath(), 20001, 2, 1, true});
    // EXPECT rather than ASSERT: a failed start is reported with the adapter's error text, and the
    // test then fails at its own checks.
    EXPECT_TRUE(adapter_->Start()) << adapter_->ErrorText();
    return *adapter_;
  }

  // The adapter and each pemuctl run must build this same path for the run to reach the adapter.
  std::string SocketPath() const { return QDir(dir_.path()).filePath("adapter.sock").toStdString(); }

  TRunResult Run(const QStringList& arguments) {
    // The whole system environment is copied, with only the socket variable added. The child's
    // library then connects to this test's adapter.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(RlusbSocketVariable, QString::fromStdString(SocketPath()));
    return RunPemuctl(arguments, {}, environment);
  }

  TSimBus bus_;
  QTemporaryDir dir_;
  // Declared after bus_, so the adapter is destroyed before the bus it was built on.
  std::unique_ptr<TSimBleAdapter> adapter_;
};

TEST_F(PemuctlBle, Ports_listsTheAdapterAfterTheSerialPortsOnlyWhileItAnswers) {
  TRunResult run = Run({"ports", "--json"});
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Out.size(), 1);
  // Before StartAdapter nothing serves the socket, so no BLE entry is listed.
  EXPECT_FALSE(run.Out[0].contains("BLE-")) << run.Out[0].toStdString();

  StartAdapter();
  run = Run({"ports", "--json"});
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Out.size(), 1);
  const QJsonArray ports = QJsonDocument::fromJson(run.Out[0].toUtf8()).array();
  ASSERT_FALSE(ports.isEmpty());
  // Once the adapter answers, its port comes after the serial ports.
  EXPECT_EQ(ports.last().toString(), "BLE-2.1");
}

TEST_F(PemuctlBle, Search_listsTheBluetoothSensorsByNumberAndName) {
  AddBtSensor(123, 1);
  AddBtSensor(45, 2);
  // Capabilities 0 keeps sensor 999 out of every search result.
  AddBtSensor(999, 3, 0);  // no Bluetooth module
  // Only sensor 45 gets an advertised name. 123 keeps the name made from its number, as the
  // expected array shows.
  StartAdapter().SetAdvertisedName(45, "PEMU00000045");
  const TRunResult run = Run({"search", "--port", "BLE-2.1", "--json"});
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(run.Out.size(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(run.Out[0].toUtf8()).array(),
            (QJsonArray{QJsonObject{{"number", "123"}, {"name", "PEMU-00000123"}},
                        QJsonObject{{"number", "45"}, {"name", "PEMU00000045"}}}));
  // Progress messages go to stderr, while the JSON result alone goes to stdout.
  EXPECT_EQ(run.Err, (QStringList{"Поиск начат", "Поиск закончен"}));
}

TEST_F(PemuctlBle, Search_nothingFound_printsEmptyArrayAndSucceeds) {
  AddBtSensor(999, 3, 0);
  StartAdapter();
  const TRunResult run = Run({"search", "--port", "BLE-2.1", "--json"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Out, QStringList{"[]"});
}

TEST_F(PemuctlBle, Info_connectsByTheScannedNameAndPrintsTheConnectionCheck) {
  AddBtSensor(45, 2);
  TSimBleAdapter& adapter = StartAdapter();
  adapter.SetAdvertisedName(45, "PEMU00000045");
  const TRunResult run = Run({"info", "--port", "BLE-2.1", "--device", "45", "--json"});
  EXPECT_EQ(run.ExitCode, 0);
  // The settings read that follows the connection runs before the command goes on.
  EXPECT_EQ(run.Err,
            (QStringList{"Поиск начат", "Поиск закончен", "Подключаемся", "Подключились", "Настройки считаны"}));
  ASSERT_EQ(run.Out.size(), 1);
  const QJsonObject info = QJsonDocument::fromJson(run.Out[0].toUtf8()).object();
  EXPECT_EQ(info["SerialNumber"].toInteger(), 45);
  EXPECT_EQ(info["Capabilities"].toInteger(), 1);
  // The scan's own name, not one made from the number ("PEMU-00000045").
  EXPECT_EQ(adapter.ConnectedName(), "PEMU00000045");
}

// Refusal must end the command before any frame is sent: exit 1, the error as JSON, and the same
// text as the last stderr line.
TEST_F(PemuctlBle, Info_connectionRefused_failsAfterNotConnectedAndSendsNoFrame) {
  AddBtSensor(123, 1);
  TSimBleAdapter& adapter = StartAdapter();
  adapter.SetConnectRefused(true);
  const TRunResult run = Run({"info", "--port", "BLE-2.1", "--device", "123", "--json"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, QStringList{R"({"error":"Прибор не подключен"})"});
  EXPECT_EQ(run.Err.last(), "Прибор не подключен");
  EXPECT_TRUE(adapter.FrameCommands().empty());
}

// Only parsing is checked here, with no process or adapter. On a BLE port --device is required and
// must not be empty, and --address is accepted beside it. On a serial port --device is rejected.
TEST(PemuctlBleOptions, DeviceAndAddressRules) {
  const struct {
    std::vector<std::string> Arguments;
    bool Valid;
  } cases[] = {
      {{"info", "--port", "BLE-2.1", "--device", "45"}, true},
      {{"info", "--port", "BLE-2.1", "--address", "7", "--device", "45"}, true},  // the address is not needed
      {{"search", "--port", "BLE-2.1"}, true},
      {{"info", "--port", "BLE-2.1"}, false},  // which sensor?
      {{"info", "--port", "BLE-2.1", "--device="}, false},
      {{"info", "--port", "/dev/ttyUSB0", "--address", "7", "--device", "45"}, false},  // serial: no --device
  };
  for (const auto& c : cases) {
    TCliOptions options;
    std::string error;
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    // On a mismatch the parser's error text is printed.
    EXPECT_EQ(TCliOptions::Parse(c.Arguments, options, error), c.Valid) << error;
  }
}
