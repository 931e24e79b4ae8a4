#pragma once
// A main window on the offscreen platform with its own program folder (and "PEMURida.ini") and working folder,
// and simulated sensors on real pseudo-terminals: what every window test starts from.

#include "NamedControls.h"
#include "TFormMain.h"
#include "SimSensorSetup.h"
#include "TSimBus.h"
#include "TTokenStore.h"

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Bound of every wait on a condition: long enough for a machine stalled for seconds.
inline constexpr int BoundMs = 30000;

inline const QString Disconnected = QStringLiteral("Датчик отключен");

// A short poll window and pause, so tests move on quickly; the reply waits stay as wide as the production ones,
// since a reply that a loaded machine delivers late would drop the link at a random step.
inline TContactTimings FastTimings() {
  TContactTimings timings;
  timings.PollWindowMs = 100;
  timings.SearchWaitMs = 1000;
  timings.StopBitsPauseMs = 10;
  timings.FirmwareReplyTimeoutMs = 3000;
  return timings;
}

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = BoundMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// The main window's strip, pages and status panels.
struct TFormControls {
  explicit TFormControls(const QObject& form)
      : cbListComPorts(NamedControl<QComboBox>(form, "cbListComPorts")),
        cbBaudRate(NamedControl<QComboBox>(form, "cbBaudRate")),
        cbAddrDut(NamedControl<QComboBox>(form, "cbAddrDut")),
        pSerNum(NamedControl<QLabel>(form, "pSerNum")),
        pFWVersion(NamedControl<QLabel>(form, "pFWVersion")),
        btFindDut(NamedControl<QPushButton>(form, "btFindDut")),
        lbErrorCode(NamedControl<QLabel>(form, "lbErrorCode")),
        PageControl(NamedControl<QTabWidget>(form, "PageControl")),
        TabRida(NamedControl<TRidaPage>(form, "TabRida")),
        TabTare(NamedControl<TTarePage>(form, "TabTare")),
        TabLog(NamedControl<TLogPage>(form, "TabLog")),
        TabFW(NamedControl<TServicePage>(form, "TabFW")),
        TabAutoTare(NamedControl<TAutoTarePage>(form, "TabAutoTare")) {
    for (int i = 0; i < 3; ++i)
      StatusPanels[i] = NamedControl<QLabel>(form, QStringLiteral("StatusBar1.Panels[%1]").arg(i));
  }
  QComboBox* cbListComPorts;
  QComboBox* cbBaudRate;
  QComboBox* cbAddrDut;
  QLabel* pSerNum;
  QLabel* pFWVersion;
  QPushButton* btFindDut;
  QLabel* lbErrorCode;
  QTabWidget* PageControl;
  TRidaPage* TabRida;
  TTarePage* TabTare;
  TLogPage* TabLog;
  TServicePage* TabFW;
  TAutoTarePage* TabAutoTare;
  std::array<QLabel*, 3> StatusPanels{};
};

class TFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(programFolder_.isValid());
    ASSERT_TRUE(workFolder_.isValid());
    savedFolder_ = QDir::currentPath();
    QDir::setCurrent(workFolder_.path());
  }
  void TearDown() override {
    form_.reset();
    for (auto& bus : buses_) bus->Stop();
    QDir::setCurrent(savedFolder_);
  }

  // The shown window's controls.
  TFormControls Ui() const { return TFormControls(*form_); }

  QString IniPath() const { return QDir(programFolder_.path()).filePath("PEMURida.ini"); }
  void WriteIni(const QString& text) {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
  }
  QString ReadIni() const {
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  TSimBus& StartBus(std::vector<TSimSensorConfig> sensors) {
    buses_.push_back(std::make_unique<TSimBus>());
    TSimBus& bus = *buses_.back();
    for (const TSimSensorConfig& sensor : sensors) bus.AddSensor(sensor);
    EXPECT_TRUE(bus.Start()) << bus.ErrorText();
    return bus;
  }
  static QString PathOf(const TSimBus& bus) { return QString::fromStdString(bus.SlavePath()); }

  TFormMain& Show(QStringList arguments = {}) {
    TFormMainOptions options;
    options.ProgramFolder = programFolder_.path();
    options.ProgramPath = QDir(programFolder_.path()).filePath("PEMURida");
    options.Arguments = std::move(arguments);
    options.Timings = FastTimings();
    // Never the desktop's credential store from a test.
    options.TokenStore = tokens_;
    form_ = std::make_unique<TFormMain>(options);
    form_->show();
    return *form_;
  }
  // A port list entry chosen as the user does: its index, then the list's user signal.
  void ChoosePort(const QString& name) {
    const int index = Ui().cbListComPorts->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    Ui().cbListComPorts->setCurrentIndex(index);
    emit Ui().cbListComPorts->activated(index);
  }
  bool LinkReady() const { return form_->CurrentDut() != nullptr && Ui().btFindDut->isEnabled(); }
  // The window on `bus`'s line at the sensor's speed, the address typed and its settings read, as a user gets
  // there: false (with a test failure) when the sensor does not show.
  bool ShowConnected(TSimBus& bus, std::uint8_t address, std::uint32_t speed, QStringList arguments = {}) {
    if (!ShowAndRead(bus, address, speed, std::move(arguments))) return false;
    const QString serial = QString::number(bus.Sensor(address).SerialNumber());
    return WaitUntil([&] { return SensorShown(serial) && Ui().StatusPanels[2]->text() == "Настройки считаны"; });
  }
  // The window on the bus's line, the address typed and "Считать настройки" pressed; false when the link does not
  // come up.
  bool ShowAndRead(TSimBus& bus, std::uint8_t address, std::uint32_t speed, QStringList arguments = {}) {
    const int baudIndex = cbBaudIndexOf(speed);
    WriteIni(QStringLiteral("[COMUNICATION]\nExtraPorts=%1\nCOM=%1\nBaudIndex=%2\n").arg(PathOf(bus)).arg(baudIndex));
    Show(std::move(arguments));
    if (!WaitUntil([&] { return LinkReady(); })) return false;
    Ui().cbAddrDut->setEditText(QString::number(address));
    QTest::mouseClick(Controls(*Ui().TabRida).btReadSettings, Qt::LeftButton);
    return true;
  }
  static int cbBaudIndexOf(std::uint32_t speed) {
    const QStringList speeds = {"Авто", "9600", "19200", "38400", "57600", "115200"};
    return std::max(0, static_cast<int>(speeds.indexOf(QString::number(speed))));
  }
  bool SensorShown(const QString& serial) const { return Ui().pSerNum->text() == serial; }

  QTemporaryDir programFolder_;
  QTemporaryDir workFolder_;
  QString savedFolder_;
  std::vector<std::unique_ptr<TSimBus>> buses_;
  std::shared_ptr<TMemoryTokenStore> tokens_ = std::make_shared<TMemoryTokenStore>();
  std::unique_ptr<TFormMain> form_;
};
