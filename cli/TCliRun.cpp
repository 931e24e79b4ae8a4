#include "TCliRun.h"

#include "BleCodec.h"
#include "CliText.h"
#include "SensorLimits.h"
#include "SensorOperations.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <vector>

// A connection check is two exchanges at most (parameters, then the password) of 1000 ms each; the rest is slack
// for a loaded machine, not for the sensor.
static constexpr int ConnectWaitMs = 10000;
// A BLE connection polls its status up to 10 times, 3000 ms apart, before its connection check.
static constexpr int BleConnectWaitMs = 45000;
// A BLE scan takes about 6.6 s of the adapter's pauses; a serial search at "Авто" two passes of about 6.3 s.
static constexpr int SearchWaitBoundMs = 30000;
// The settings read after a BLE connection: a connection check and a read of 1000 ms each, and the taring settings.
static constexpr int SettingsReadWaitMs = 10000;

TCliRun::TCliRun(const TCliOptions& options, const TAppSettings& settings) : options_(options), settings_(settings) {}

TCliRun::~TCliRun() {
  dut_.reset();
  if (transport_) transport_->Close();
  if (adapters_) adapters_->CloseAdapter();
}

TContactOptions TCliRun::NewContactOptions() const {
  TContactOptions contactOptions;
  contactOptions.Operations = SensorOperationTable();
  contactOptions.Passwords.DefaultPassword = settings_.DefaultSensorPassword.toStdString();
  return contactOptions;
}

bool TCliRun::IsBle() const { return IsBleEntryName(options_.Port); }

TAdapterLibrary& TCliRun::Adapters() {
  if (!adapters_) {
    adapters_ = std::make_unique<TAdapterLibrary>();
    adapters_->LoadAdapterLibrary();
  }
  return *adapters_;
}

bool TCliRun::OpenBleAdapter() {
  const QString failed = CliText("Ошибка открытия BLE-адаптера");
  QString reason;
  if (!Adapters().Loaded()) {
    reason = CliText("библиотека RLUSB не найдена или неполна");
  } else {
    std::vector<TPortEntry> ports;
    Adapters().ListBleAdapters(ports);
    if (Adapters().AdapterEntry() != QString::fromStdString(options_.Port)) {
      reason = CliText("адаптер не найден");
    } else if (!Adapters().OpenAdapter()) {
      reason = CliText("адаптер не открывается");
    }
  }
  if (!reason.isEmpty()) {
    events_.Report(failed);
    std::fprintf(stderr, "%s: %s\n", options_.Port.c_str(), reason.toUtf8().constData());
    return false;
  }
  bleTransport_ = std::make_unique<TBleTransport>(Adapters());
  TContactOptions contactOptions = NewContactOptions();
  auto& handlers = contactOptions.Operations->Handlers;
  if (const auto read = handlers.find(WM_DUT_READ_SETTINGS); read != handlers.end()) {
    bleReadWatched_ = true;
    read->second = [this, handler = read->second](TContactDut& dut, TDutMessage& message) {
      handler(dut, message);
      if (!bleReadSignalled_.exchange(true)) bleReadDone_.set_value();
    };
  }
  dut_ = std::make_unique<TContactDut>(*bleTransport_, events_, devices_, 0, contactOptions);
  dut_->SetPortName("BLE");
  dut_->Start();
  return true;
}

bool TCliRun::SearchDevices() {
  dut_->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(options_.SpeedBaud));
  // The list is in place at SearchDone; the search's last status ("Поиск закончен") follows it.
  bool listReady = false;
  for (;;) {
    std::optional<TCliEvent> event = NextEvent(SearchWaitBoundMs);
    if (!event) return false;
    if (event->Kind == TCliEventKind::SearchDone) listReady = true;
    if (listReady && event->Kind == TCliEventKind::Status) return true;
  }
}

void TCliRun::SkipBleSettingsRead() {
  if (!bleReadWatched_) return;
  if (bleReadDone_.get_future().wait_for(std::chrono::milliseconds(SettingsReadWaitMs)) != std::future_status::ready)
    return;
  // Its callbacks are queued by now; whatever a poll added after them is only a reading.
  while (events_.Next(0)) {
  }
}

bool TCliRun::ConnectBleSensor(paramDUT& checked) {
  if (!SearchDevices()) return false;
  std::optional<DevListStruct> found;
  for (const DevListStruct& device : devices_.Snapshot()) {
    if (device.DevNumber == *options_.Device) {
      found = device;
      break;
    }
  }
  if (!found) {
    events_.Report(CliText("Прибор не найден"));
    return false;
  }
  // The scan's own name for the sensor: "PEMU00000045" and "PEMU-00000045" are different sensors to the adapter.
  auto request = std::make_unique<DevListStruct>();
  request->DevName = found->DevName;
  dut_->Post(WM_DUT_CONNECT_BLE, std::move(request));
  const QString connectedText = CliText("Подключились");
  const QString failedText = CliText("Прибор не подключен");
  for (;;) {
    std::optional<TCliEvent> event = NextEvent(BleConnectWaitMs);
    if (!event) return false;
    if (event->Kind == TCliEventKind::Params) checked = event->Params;
    if (event->Kind != TCliEventKind::Status) continue;
    if (event->Text == failedText) return false;
    if (event->Text != connectedText) continue;
    if (dut_->Connected()) {
      SkipBleSettingsRead();
      return true;
    }
    // Connected to the radio, but the sensor did not answer its connection check.
    events_.Report(CliText("Прибор не найден"));
    return false;
  }
}

// A bare name ("ttyUSB0", "COM3") is a port name; anything with a slash is a path, and the serial port would take a
// relative one for a name under /dev.
static QString PortNameOrPath(const std::string& port) {
  const QString text = QString::fromStdString(port);
  return text.contains(u'/') ? QFileInfo(text).absoluteFilePath() : text;
}

bool TCliRun::OpenLine() {
  if (IsBle()) return OpenBleAdapter();
  const QString path = PortNameOrPath(options_.Port);
  transport_ = std::make_unique<TSerialTransport>(path);
  if (!transport_->Open()) {
    const QString reason = transport_->ErrorText();
    events_.Report(CliText("Ошибка открытия COM-порта"));
    std::fprintf(stderr, "%s: %s\n", options_.Port.c_str(), reason.toUtf8().constData());
    return false;
  }
  dut_ = std::make_unique<TContactDut>(*transport_, events_, devices_, options_.SpeedBaud, NewContactOptions());
  dut_->SetPortName(path);
  dut_->Start();
  return true;
}

bool TCliRun::ConnectSensor(paramDUT& checked) {
  if (options_.Password) {
    dut_->SetCurrentPassword(reinterpret_cast<const char*>(options_.Password->data()), options_.Password->size());
  }
  if (IsBle()) return ConnectBleSensor(checked);
  std::vector<int> speeds(LineSpeedsBaud.begin(), LineSpeedsBaud.end());
  if (options_.SpeedBaud != 0) speeds = {options_.SpeedBaud};

  bool addressPosted = false;
  for (const int speedBaud : speeds) {
    checked = paramDUT{};
    // A new thread has no address yet, so the speed alone checks nothing; once the address is set, each new
    // speed runs the check again.
    dut_->Post(WM_DUT_SET_SPEED, static_cast<std::uint32_t>(speedBaud));
    if (!addressPosted) {
      dut_->Post(WM_DUT_SET_ADDRESS, *options_.Address);
      addressPosted = true;
    }
    // The check ends in exactly one status text; what it decoded comes before it.
    for (;;) {
      std::optional<TCliEvent> event = NextEvent(ConnectWaitMs);
      if (!event) return false;
      if (event->Kind == TCliEventKind::Params) checked = event->Params;
      if (event->Kind == TCliEventKind::Status) break;
    }
    if (dut_->Connected()) return true;
  }
  return false;
}

std::optional<TCliEvent> TCliRun::NextEvent(int timeoutMs) {
  std::optional<TCliEvent> event = events_.Next(timeoutMs);
  if (!event) events_.Report(CliText("Нет ответа от потока связи"));
  return event;
}

void TCliRun::PrintResult(const QJsonValue& json, const QString& text) {
  QByteArray line;
  if (!options_.Json && text.isEmpty()) return;
  if (options_.Json) {
    line = json.isArray() ? QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)
                          : QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
  } else {
    line = text.toUtf8();
  }
  line += '\n';
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
  // Line by line, so that a watch can be followed through a pipe.
  std::fflush(stdout);
}

int TCliRun::Fail(const QString& text) {
  if (!text.isEmpty()) events_.Report(text);
  if (options_.Json) PrintResult(QJsonObject{{"error", events_.LastStatus()}}, {});
  return ExitFailed;
}

int TCliRun::UsageError(const QString& text) {
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  return ExitUsage;
}
