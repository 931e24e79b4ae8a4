/*
 * Implements the in-memory transport. Each send is parsed into a request and logged under the
 * mutex, then answered by the simulated sensors that would hear it at the current line setting.
 * SendReceive takes one answer from the lowest-addressed listener, or builds one from the override
 * data. SendAndWait concatenates every listener's answer, as a search does. Tests read the logs
 * through getters that return copies, and can block on WaitForRequests, which Log wakes on each
 * send.
 */
#include "TMemoryTransport.h"

#include "SimFrameCodec.h"

#include <algorithm>

TSimSensor& TMemoryTransport::AddSensor(const TSimSensorConfig& config) {
  std::lock_guard lock(lock_);
  // Sensors are held through unique_ptr, so the returned reference stays valid when the vector
  // reallocates.
  sensors_.push_back(std::make_unique<TSimSensor>(config));
  return *sensors_.back();
}

void TMemoryTransport::SetUnplugged(bool unplugged) {
  std::lock_guard lock(lock_);
  unplugged_ = unplugged;
}

void TMemoryTransport::SetReplyOverride(
    std::function<std::optional<std::vector<std::uint8_t>>(const TSimRequest&)> override) {
  std::lock_guard lock(lock_);
  override_ = std::move(override);
}

std::vector<TLoggedRequest> TMemoryTransport::Requests() const {
  std::lock_guard lock(lock_);
  return requests_;
}

std::vector<TLineSetting> TMemoryTransport::LineSettings() const {
  std::lock_guard lock(lock_);
  return settings_;
}

bool TMemoryTransport::WaitForRequests(std::size_t count, int timeoutMs) {
  std::unique_lock lock(lock_);
  // The predicate is rechecked on each wake, so spurious wakes and wakes with too few requests
  // keep waiting until the time-out.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

bool TMemoryTransport::ConfigurePort(int speedBaud, bool twoStopBits) {
  // Only serial lines have a speed: a BLE link or a speed of zero or less is refused, and nothing
  // is logged. linkKind_ is const, so reading it before the lock is fine.
  if (linkKind_ != LinkSerial || speedBaud <= 0) return false;
  std::lock_guard lock(lock_);
  // Every accepted setting is appended, so tests can check the sequence of speed changes, while
  // line_ keeps the setting in force for later requests.
  line_ = {speedBaud, twoStopBits ? 2 : 1};
  settings_.push_back(line_);
  return true;
}

std::optional<TSimRequest> TMemoryTransport::Log(std::span<const std::uint8_t> frame, bool search, int waitMs) {
  std::optional<TSimRequest> request = ParseRequest(frame, linkKind_);
  std::lock_guard lock(lock_);
  // A frame that does not parse is not logged, but waiters are still woken.
  if (request)
    requests_.push_back(
        {*request, search, line_.SpeedBaud, line_.StopBits, waitMs, std::chrono::steady_clock::now()});
  changed_.notify_all();
  // An unplugged line still logs what was sent, but returns no request, so no sensor answers.
  if (unplugged_) return std::nullopt;
  return request;
}

std::vector<TSimSensor*> TMemoryTransport::Listeners(const TSimRequest& request) const {
  std::vector<TSimSensor*> listeners;
  std::lock_guard lock(lock_);
  for (const auto& sensor : sensors_) {
    const bool hears =
        linkKind_ == LinkBle || sensor->Hears(static_cast<std::uint32_t>(line_.SpeedBaud), line_.StopBits);
    const bool addressed =
        linkKind_ == LinkBle || request.Command == CMD_SEARCH || sensor->Address() == request.Address;
    if (hears && addressed) listeners.push_back(sensor.get());
  }
  // Search answers leave in address order (each sensor has its own slot).
  std::sort(listeners.begin(), listeners.end(),
            [](const TSimSensor* left, const TSimSensor* right) { return left->Address() < right->Address(); });
  return listeners;
}

int TMemoryTransport::SendReceive(std::span<const std::uint8_t> frame, int timeoutMs, std::span<std::uint8_t> rx,
                                  std::size_t& received, TReplyAddresses) {
  received = 0;
  const std::optional<TSimRequest> request = Log(frame, false, timeoutMs);
  if (!request) return SendReceiveNothing;
  std::vector<std::uint8_t> bytes;
  std::function<std::optional<std::vector<std::uint8_t>>(const TSimRequest&)> override;
  {
    std::lock_guard lock(lock_);
    // The override is copied under the lock and called after it is released, so the callback runs
    // without the mutex held.
    override = override_;
  }
  const std::vector<TSimSensor*> listeners = Listeners(*request);
  if (listeners.empty()) return SendReceiveNothing;
  // The override is consulted only when some sensor listens, and its data is wrapped as a reply
  // from the lowest-addressed listener.
  const std::optional<std::vector<std::uint8_t>> data = override ? override(*request) : std::nullopt;
  if (data) {
    bytes = BuildReply(*request, listeners.front()->Address(), *data).Bytes;
  } else {
    const std::optional<TSimReply> reply = listeners.front()->Answer(*request);
    // A reply whose delay reaches the time-out counts as silence: DelayMs 100 with timeoutMs 100
    // returns nothing.
    if (!reply || reply->DelayMs >= timeoutMs) return SendReceiveNothing;
    bytes = reply->Bytes;
  }
  // Bytes beyond rx's size are dropped, and received reports only what was copied.
  received = std::min(bytes.size(), rx.size());
  std::copy_n(bytes.begin(), received, rx.begin());
  return received > 0 ? SendReceiveReceived : SendReceiveNothing;
}

int TMemoryTransport::SendAndWait(std::span<const std::uint8_t> frame, int waitMs, std::span<std::uint8_t> rx,
                                  std::size_t& received, const std::atomic<bool>&) {
  received = 0;
  const std::optional<TSimRequest> request = Log(frame, true, waitMs);
  if (!request) return SendAndWaitNothing;
  std::vector<std::uint8_t> bytes;
  // Answers are appended in the address order that Listeners sorts them into, and a sensor that
  // gives no answer adds nothing. Reply delays and the stop flag are not checked here.
  for (TSimSensor* sensor : Listeners(*request)) {
    if (const std::optional<TSimReply> reply = sensor->Answer(*request))
      bytes.insert(bytes.end(), reply->Bytes.begin(), reply->Bytes.end());
  }
  received = std::min(bytes.size(), rx.size());
  std::copy_n(bytes.begin(), received, rx.begin());
  return received > 0 ? SendAndWaitReceived : SendAndWaitNothing;
}
