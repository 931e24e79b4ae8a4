#pragma once
// One pemuctl run: its options, the line it opened, the contact thread on that line, and the output. Commands get
// this and nothing else, so each stays a few lines.

#include "AppSettings.h"
#include "TAdapterLibrary.h"
#include "TBleTransport.h"
#include "TCliEvents.h"
#include "TCliOptions.h"
#include "TContactDut.h"
#include "TDeviceList.h"
#include "TSerialTransport.h"

#include <QJsonValue>
#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

class TCliRun {
 public:
  // `settings`: the window's settings file next to pemuctl (extra ports, the default sensor password).
  TCliRun(const TCliOptions& options, const TAppSettings& settings);
  // Ends the contact thread before the port closes.
  ~TCliRun();
  TCliRun(const TCliRun&) = delete;
  TCliRun& operator=(const TCliRun&) = delete;

  const TCliOptions& Options() const { return options_; }
  const TAppSettings& Settings() const { return settings_; }

  // Opens --port and starts the contact thread on it; false after reporting "Ошибка открытия COM-порта".
  bool OpenLine();
  // Posts the speed and the address and waits for the connection check; with "Авто" tries the five speeds in
  // turn. True with the check's decoded fields in `checked` when the sensor answered.
  bool ConnectSensor(paramDUT& checked);

  // --port names a BLE adapter entry ("BLE-2.1").
  bool IsBle() const;
  // The adapter library, loaded on first use; without it (or with a function missing) Loaded() is false.
  TAdapterLibrary& Adapters();
  // Posts a search (a scan on a BLE link) and waits until its list is in Devices(); false when the thread went
  // silent (already reported).
  bool SearchDevices();

  TContactDut& Dut() { return *dut_; }
  TDeviceList& Devices() { return devices_; }
  TCliEvents& Events() { return events_; }
  // The next callback of the contact thread; nothing (already reported) when none comes within `timeoutMs`.
  std::optional<TCliEvent> NextEvent(int timeoutMs);

  // The result on stdout: `json` on one line with --json, else `text` (nothing when empty).
  void PrintResult(const QJsonValue& json, const QString& text);
  // Ends the run as failed: reports `text` first when given; with --json prints {"error": last status text}.
  int Fail(const QString& text = {});
  // Ends the run as a usage error: `text` as one line on stderr, nothing on stdout.
  int UsageError(const QString& text);

 private:
  // The sensor operations and the password source both link kinds start their thread with.
  TContactOptions NewContactOptions() const;
  bool OpenBleAdapter();
  bool ConnectBleSensor(paramDUT& checked);
  // Waits until the settings read that follows a BLE connection has run, and drops its callbacks, so that the
  // command's own operation sees only its own.
  void SkipBleSettingsRead();
  const TCliOptions& options_;
  const TAppSettings settings_;
  TCliEvents events_;
  TDeviceList devices_;
  std::unique_ptr<TSerialTransport> transport_;
  std::unique_ptr<TAdapterLibrary> adapters_;
  std::unique_ptr<TBleTransport> bleTransport_;
  // Set by the contact thread once the settings read after a BLE connection has run (first read only).
  std::promise<void> bleReadDone_;
  std::atomic<bool> bleReadSignalled_{false};
  bool bleReadWatched_ = false;
  std::unique_ptr<TContactDut> dut_;  // declared last: goes first, while the transport still lives
};
