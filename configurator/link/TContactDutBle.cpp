// The contact thread's BLE adapter side: the scan and the connection, in text commands to the adapter.

#include "BleCodec.h"
#include "TBleTransport.h"
#include "TContactDut.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <thread>

namespace {


// Only the first 13 characters of a scan filter's confirmation count.
constexpr std::string_view ScanFilterConfirmed = "BLE_SCAN_F_OK";
constexpr std::string_view ConnectStarted = "BLE_CONNECT_START;";
constexpr std::string_view StatusConnected = "BLE_CONNECTED;";
constexpr std::string_view StatusNotConnected = "BLE_NOT_CONNECT;";
constexpr std::string_view StatusSteps[] = {"BLE_SRVC_DISC_RSP;", "BLE_CHAR_DISC_RSP;", "BLE_DESC_DISC_RSP;"};

// Granularity of a pause that a termination request must be able to cut short, ms.
constexpr int TerminateCheckMs = 20;

}  // namespace

TBleTransport* TContactDut::BleAdapter() {
  auto* adapter = dynamic_cast<TBleTransport*>(&transport_);
  if (adapter) adapter->SetCancelFlag(&terminateRequested_);
  return adapter;
}

bool TContactDut::PauseUnlessTerminated(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (terminateRequested_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(TerminateCheckMs)));
  }
}

void TContactDut::ScanBle(std::vector<DevListStruct>& list) {
  TBleTransport* adapter = BleAdapter();
  if (!adapter) return;
  const TContactTimings& timings = options_.Timings;
  const auto command = [adapter](std::string_view text) {
    adapter->WriteCommand(text);
    return adapter->ReadAnswer();
  };
  const auto scanHalf = [&](std::string_view filter) {
    if (!PauseUnlessTerminated(timings.BleCommandPauseMs)) return;
    if (!command(filter).starts_with(ScanFilterConfirmed)) return;
    if (!PauseUnlessTerminated(timings.BleScanMs)) return;
    const std::string answer = command("BLE_SCAN_READ;");
    if (!answer.empty()) ParseScanList(answer, list);
  };

  events_.ShowActionForm(TContactDut::tr("Поиск устройств"));
  command("DISCONNECT;");
  command("BLE_PWR_OFF;");
  if (PauseUnlessTerminated(timings.BlePowerOffMs)) {
    command("BLE_PWR_ON;");
    scanHalf("BLE_SCAN_F:PEMU;");
    scanHalf("BLE_SCAN_F:t;");
  }
  events_.HideActionForm();
}

bool TContactDut::ConnectBle(const std::string& deviceName) {
  TBleTransport* adapter = BleAdapter();
  ReportStatus(TContactDut::tr("Подключаемся"));
  bool connected = false;
  if (adapter) {
    adapter->WriteCommand("BLE_CONNECT:" + deviceName + ";");
    if (adapter->ReadAnswer() == ConnectStarted) {
      events_.ShowActionForm(TContactDut::tr("Подключаемся"));
      bool ended = false;
      // Bounded: an adapter that never settles must not hold the thread (and every message behind it) forever.
      for (int poll = 0; poll < options_.Timings.BleStatusPolls && !ended; ++poll) {
        if (!PauseUnlessTerminated(options_.Timings.BleStatusPollMs)) break;
        adapter->WriteCommand("BLE_GET_CONN_STATUS");
        const std::string status = adapter->ReadAnswer();
        if (status == StatusConnected) {
          connected = ended = true;
        } else if (status == StatusNotConnected) {
          ended = true;
        } else if (std::find(std::begin(StatusSteps), std::end(StatusSteps), status) != std::end(StatusSteps)) {
          events_.UpdateActionForm(TContactDut::tr("Подключаемся"));
        }
      }
      events_.HideActionForm();
      if (!ended) {
        // Given up (or told to end): stop the adapter's attempt, so a late connection does not linger.
        adapter->WriteCommand("DISCONNECT;");
        adapter->ReadAnswer();
      }
    }
  }
  if (terminateRequested_) return false;
  if (connected) {
    state_.Connected = ConnectionCheck();
    // Queued before the status goes out, so whatever the driver posts on seeing it comes after the read.
    Post(WM_DUT_READ_SETTINGS);
    ReportStatus(TContactDut::tr("Подключились"));
  } else {
    ReportStatus(TContactDut::tr("Прибор не подключен"));
    events_.ShowDisconnected();
  }
  return connected;
}

void TContactDut::HandleConnectBle(const TDutMessage& message) {
  const DevListStruct* device = message.PayloadAs<DevListStruct>();
  if (!device || device->DevName.empty()) return;
  ConnectBle(device->DevName);
}
