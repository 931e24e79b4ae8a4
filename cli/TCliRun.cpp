#include "TCliRun.h"

#include "CliText.h"
#include "SearchCodec.h"
#include "SensorOperations.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <vector>

// A connection check is two exchanges at most (parameters, then the password) of 1000 ms each; the rest is slack
// for a loaded machine, not for the sensor.
static constexpr int ConnectWaitMs = 10000;

TCliRun::TCliRun(const TCliOptions& options) : options_(options) {}

TCliRun::~TCliRun() {
  dut_.reset();
  if (transport_) transport_->Close();
}

// A bare name ("ttyUSB0", "COM3") is a port name; anything with a slash is a path, and the serial port would take a
// relative one for a name under /dev.
static QString PortNameOrPath(const std::string& port) {
  const QString text = QString::fromStdString(port);
  return text.contains(u'/') ? QFileInfo(text).absoluteFilePath() : text;
}

bool TCliRun::OpenLine() {
  const QString path = PortNameOrPath(options_.Port);
  transport_ = std::make_unique<TSerialTransport>(path);
  if (!transport_->Open()) {
    const QString reason = transport_->ErrorText();
    events_.Report(CliText("Ошибка открытия COM-порта"));
    std::fprintf(stderr, "%s: %s\n", options_.Port.c_str(), reason.toUtf8().constData());
    return false;
  }
  TContactOptions contactOptions;
  contactOptions.Operations = SensorOperationTable();
  dut_ = std::make_unique<TContactDut>(*transport_, events_, devices_, options_.SpeedBaud, contactOptions);
  dut_->SetPortName(path);
  dut_->Start();
  return true;
}

bool TCliRun::ConnectSensor(paramDUT& checked) {
  if (options_.Password) {
    dut_->SetCurrentPassword(reinterpret_cast<const char*>(options_.Password->data()), options_.Password->size());
  }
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
