#pragma once
// One pemuctl run: its options, the line it opened, the contact thread on that line, and the output. Commands get
// this and nothing else, so each stays a few lines.

#include "TCliEvents.h"
#include "TCliOptions.h"
#include "TContactDut.h"
#include "TDeviceList.h"
#include "TSerialTransport.h"

#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

class TCliRun {
 public:
  explicit TCliRun(const TCliOptions& options);
  // Ends the contact thread before the port closes.
  ~TCliRun();
  TCliRun(const TCliRun&) = delete;
  TCliRun& operator=(const TCliRun&) = delete;

  const TCliOptions& Options() const { return options_; }

  // Opens --port and starts the contact thread on it; false after reporting "Ошибка открытия COM-порта".
  bool OpenLine();
  // Posts the speed and the address and waits for the connection check; with "Авто" tries the five speeds in
  // turn. True with the check's decoded fields in `checked` when the sensor answered.
  bool ConnectSensor(paramDUT& checked);

  TContactDut& Dut() { return *dut_; }
  TDeviceList& Devices() { return devices_; }
  // The next callback of the contact thread; nothing (already reported) when none comes within `timeoutMs`.
  std::optional<TCliEvent> NextEvent(int timeoutMs);

  // The result on stdout: `json` on one line with --json, else `text` (nothing when empty).
  void PrintResult(const QJsonValue& json, const QString& text);
  // Ends the run as failed: reports `text` first when given; with --json prints {"error": last status text}.
  int Fail(const QString& text = {});

 private:
  const TCliOptions& options_;
  TCliEvents events_;
  TDeviceList devices_;
  std::unique_ptr<TSerialTransport> transport_;
  std::unique_ptr<TContactDut> dut_;  // declared last: goes first, while the transport still lives
};
