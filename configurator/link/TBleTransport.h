#pragma once
// The BLE adapter under the contact thread: frames go out in "BLE_STR_SEND:" and come back in pieces through
// "BLE_STR_GET:". The driver opens the adapter (TAdapterLibrary) before the thread starts and closes it after the
// thread has ended; this only writes and reads. Besides the frame exchange it carries the adapter's text commands
// for the scan and the connection (TContactDut::ScanBle, ConnectBle).

#include "TLinkTransport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TAdapterLibrary;

class TBleTransport final : public TLinkTransport {
 public:
  // `getPollMs`: pause before each "BLE_STR_GET:" (the adapter needs it to gather the sensor's answer).
  explicit TBleTransport(TAdapterLibrary& library, int getPollMs = 50);

  int LinkKind() const override;
  bool ConfigurePort(int speedBaud, bool twoStopBits) override;
  int SendReceive(std::span<const std::uint8_t> frame, int timeoutMs, std::span<std::uint8_t> rx,
                  std::size_t& received, TReplyAddresses addresses) override;
  // A BLE link has no broadcast search: nothing is sent.
  int SendAndWait(std::span<const std::uint8_t> frame, int waitMs, std::span<std::uint8_t> rx, std::size_t& received,
                  const std::atomic<bool>& stop) override;

  // A text command, as it is, without terminator.
  void WriteCommand(std::string_view command);
  // The adapter's answer as text (up to its first zero byte), at most `capacity` bytes; empty when none.
  std::string ReadAnswer(std::size_t capacity = 4096);

  // Ends a reply wait at its next poll (the contact thread's termination request).
  void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

 private:
  TAdapterLibrary& library_;
  const int getPollMs_;
  const std::atomic<bool>* cancel_ = nullptr;
};
