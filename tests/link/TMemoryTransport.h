#pragma once
// An in-memory line for the contact thread's logic: simulated sensors answer at once, nothing waits, and every
// request and line setting is logged with the moment it was made.

#include "TLinkTransport.h"
#include "TSimSensor.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct TLoggedRequest {
  TSimRequest Request;
  bool Search = false;
  int SpeedBaud = 0;
  int StopBits = 1;
  int WaitMs = 0;  // reply time-out, or the search's answer wait
  std::chrono::steady_clock::time_point At;
};

struct TLineSetting {
  int SpeedBaud = 0;
  int StopBits = 1;
  bool operator==(const TLineSetting&) const = default;
};

class TMemoryTransport final : public TLinkTransport {
 public:
  explicit TMemoryTransport(int linkKind = LinkSerial) : linkKind_(linkKind) {}

  TSimSensor& AddSensor(const TSimSensorConfig& config);
  // An unplugged line carries nothing either way.
  void SetUnplugged(bool unplugged);
  // Reply data that replaces what the sensors would say to a request; nullopt leaves the sensors' answer.
  void SetReplyOverride(std::function<std::optional<std::vector<std::uint8_t>>(const TSimRequest&)> override);

  std::vector<TLoggedRequest> Requests() const;
  std::vector<TLineSetting> LineSettings() const;
  // True once at least `count` requests have come within `timeoutMs`.
  bool WaitForRequests(std::size_t count, int timeoutMs);

  int LinkKind() const override { return linkKind_; }
  bool ConfigurePort(int speedBaud, bool twoStopBits) override;
  int SendReceive(std::span<const std::uint8_t> frame, int timeoutMs, std::span<std::uint8_t> rx,
                  std::size_t& received, TReplyAddresses addresses) override;
  int SendAndWait(std::span<const std::uint8_t> frame, int waitMs, std::span<std::uint8_t> rx, std::size_t& received,
                  const std::atomic<bool>& stop) override;

 private:
  std::optional<TSimRequest> Log(std::span<const std::uint8_t> frame, bool search, int waitMs);
  std::vector<TSimSensor*> Listeners(const TSimRequest& request) const;

  const int linkKind_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<TSimSensor>> sensors_;
  std::vector<TLoggedRequest> requests_;
  std::vector<TLineSetting> settings_;
  TLineSetting line_;
  bool unplugged_ = false;
  std::function<std::optional<std::vector<std::uint8_t>>(const TSimRequest&)> override_;
};
