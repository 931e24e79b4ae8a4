/*
 * Simulates a serial bus of sensors behind a pseudo-terminal. Start opens the terminal and a wake
 * pipe and runs Run on its own thread until Stop writes to the pipe. Run reads the master side
 * into RxBytes with one arrival time per byte, ExtractFrames cuts checked requests out of it,
 * HandleFrame asks each addressed sensor for a reply, and Schedule queues each reply with the time
 * it is due, which WriteDue honours in order. Only that thread touches the receive buffer and the
 * pending replies; StateLock guards the sensors and the frame log, RunLock the start and stop
 * state, and ProgressLock the counters WaitForRequests watches.
 */
#include "TSimBus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// Largest read from the master in one go; further bytes are read on the next round.
constexpr std::size_t ReadChunkBytes = 4096;
// Bytes needed before SerialRequestLength can judge a frame.
constexpr std::size_t RequestHeaderBytes = 5;

std::string Hex(const char* direction, const std::uint8_t* bytes, std::size_t count) {
  std::string line = direction;
  // Room for a space, two hex digits and the NUL: bytes 0x01 0xAB after "rx" give "rx 01 AB".
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, " %02X", bytes[i]);
    line += digits;
  }
  return line;
}

// Milliseconds until `due`, rounded up so that poll() never wakes a hair early and spins.
int MillisecondsUntil(TClock::time_point due, TClock::time_point now) {
  if (due <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
  // Capped at a minute so the count fits an int; a longer wait just runs the loop again. 1.2 ms
  // left gives 2.
  return static_cast<int>(std::min<long long>(wait, 60'000));
}

}  // namespace

TSimBus::TSimBus() = default;

TSimBus::~TSimBus() { Stop(); }

TSimSensor& TSimBus::AddSensor(const TSimSensorConfig& config) {
  std::lock_guard<std::mutex> guard(StateLock);
  // Each sensor has its own allocation, so the returned reference stays valid as the list grows.
  Sensors.push_back(std::make_unique<TSimSensor>(config));
  return *Sensors.back();
}

TSimSensor* TSimBus::FindSensor(std::uint8_t address) {
  std::lock_guard<std::mutex> guard(StateLock);
  for (const auto& sensor : Sensors)
    if (sensor->Address() == address) return sensor.get();
  return nullptr;
}

TSimSensor& TSimBus::Sensor(std::uint8_t address) {
  TSimSensor* sensor = FindSensor(address);
  if (!sensor) throw std::out_of_range("no simulated sensor at address " + std::to_string(address));
  return *sensor;
}

std::size_t TSimBus::SensorCount() const {
  std::lock_guard<std::mutex> guard(StateLock);
  return Sensors.size();
}

TSimSensor& TSimBus::SensorAt(std::size_t index) {
  std::lock_guard<std::mutex> guard(StateLock);
  // at() throws std::out_of_range for an index past the end.
  return *Sensors.at(index);
}

// A snapshot lets HandleFrame call into sensors without holding StateLock.
std::vector<TSimSensor*> TSimBus::SensorList() const {
  std::lock_guard<std::mutex> guard(StateLock);
  std::vector<TSimSensor*> list;
  for (const auto& sensor : Sensors) list.push_back(sensor.get());
  return list;
}

bool TSimBus::Start() {
  std::lock_guard<std::mutex> guard(RunLock);
  if (Started) return true;
  Error.clear();
  if (!Pty.Open(Error)) return false;
  int wake[2];
  // Non-blocking, so Stop's wake write can never block.
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    Error = "pipe: cannot make the stop signal";
    Pty.Close();
    return false;
  }
  WakeRead = wake[0];
  WakeWrite = wake[1];
  // Leftovers of an earlier run are cleared before the thread starts.
  RxBytes.clear();
  RxTimes.clear();
  PendingReplies.clear();
  StopRequested = false;
  Started = true;
  Thread = std::thread(&TSimBus::Run, this);
  return true;
}

void TSimBus::Stop() {
  std::lock_guard<std::mutex> guard(RunLock);
  if (!Started) return;
  StopRequested = true;
  const char wake = 1;
  if (write(WakeWrite, &wake, 1) < 0) {
    // The pipe is never full while the thread runs; the flag alone still ends it at its next wake-up.
  }
  if (Thread.joinable()) Thread.join();
  close(WakeRead);
  close(WakeWrite);
  WakeRead = WakeWrite = -1;
  Pty.Close();
  // Replies not yet due are discarded unwritten.
  PendingReplies.clear();
  Started = false;
  {
    std::lock_guard<std::mutex> progress(ProgressLock);
    // Zeroing the pending count and notifying lets WaitForRequests return for requests whose
    // replies were discarded.
    PendingCount = 0;
  }
  ProgressChanged.notify_all();
}

bool TSimBus::Running() const {
  std::lock_guard<std::mutex> guard(RunLock);
  return Started;
}

std::string TSimBus::SlavePath() const {
  std::lock_guard<std::mutex> guard(RunLock);
  return Pty.SlavePath();
}

std::string TSimBus::ErrorText() const {
  std::lock_guard<std::mutex> guard(RunLock);
  return Error;
}

void TSimBus::SetWireTime(bool on) { WireTimeOn = on; }

bool TSimBus::WireTime() const { return WireTimeOn; }

void TSimBus::InjectFault(const TSimFault& fault) { BusFaults.Inject(fault); }

void TSimBus::ClearFaults() { BusFaults.Clear(); }

void TSimBus::SetFrameLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> guard(StateLock);
  FrameLog = std::move(log);
}

std::uint64_t TSimBus::RequestsHandled() const {
  std::lock_guard<std::mutex> guard(ProgressLock);
  return Handled;
}

bool TSimBus::WaitForRequests(std::uint64_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(ProgressLock);
  // True once count requests are handled and every scheduled reply has been written; false on
  // timeout.
  return ProgressChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return Handled >= count && PendingCount == 0; });
}

std::chrono::microseconds TSimBus::WireDuration(std::size_t bytes, std::uint32_t speed, int stopBits) {
  // A speed of 0 gives no wire time at all.
  if (speed == 0) return std::chrono::microseconds(0);
  // Start bit, 8 data bits, then the stop bits.
  const std::uint64_t bitsPerByte = stopBits == 2 ? 11 : 10;
  // 10 bytes at 9600 baud with one stop bit: 10 * 10 * 1,000,000 / 9600 = 10416 µs, truncated.
  return std::chrono::microseconds(static_cast<std::int64_t>(bytes * bitsPerByte * 1'000'000 / speed));
}

void TSimBus::Log(const char* direction, const std::uint8_t* bytes, std::size_t count) {
  std::function<void(const std::string&)> log;
  {
    std::lock_guard<std::mutex> guard(StateLock);
    // The callback is copied under the lock and called outside it, so it may take its time or call
    // SetFrameLog without deadlocking.
    log = FrameLog;
  }
  if (log) log(Hex(direction, bytes, count));
}

void TSimBus::Run() {
  const auto partialTimeout = std::chrono::milliseconds(PartialFrameTimeoutMs);
  std::uint8_t chunk[ReadChunkBytes];
  while (!StopRequested) {
    TClock::time_point now = TClock::now();
    // Due replies go out first, including after a wake-up caused only by a reply's due time.
    WriteDue(now);
    // A partial frame whose last byte is older than PartialFrameTimeoutMs is dropped, as a
    // receiver resets on an idle line.
    if (!RxBytes.empty() && now - RxTimes.back() >= partialTimeout) {
      Log("rx dropped", RxBytes.data(), RxBytes.size());
      RxBytes.clear();
      RxTimes.clear();
    }

    // The poll waits for the earlier of the next reply's due time and the partial frame's expiry;
    // -1 waits without limit when neither exists.
    int timeoutMs = -1;
    if (!PendingReplies.empty()) {
      const auto first = std::min_element(PendingReplies.begin(), PendingReplies.end(),
                                          [](const TPending& a, const TPending& b) { return a.Due < b.Due; });
      timeoutMs = MillisecondsUntil(first->Due, now);
    }
    if (!RxBytes.empty()) {
      const int partialMs = MillisecondsUntil(RxTimes.back() + partialTimeout, now);
      timeoutMs = timeoutMs < 0 ? partialMs : std::min(timeoutMs, partialMs);
    }

    pollfd fds[2] = {{Pty.MasterFd(), POLLIN, 0}, {WakeRead, POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any wake-pipe event ends the thread; Stop has set StopRequested as well.
    if (fds[1].revents != 0) break;
    if (fds[0].revents & (POLLERR | POLLNVAL)) break;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      // POLLHUP is read too, so a hang-up shows as a zero-length read below.
      const ssize_t got = read(Pty.MasterFd(), chunk, sizeof chunk);
      now = TClock::now();
      if (got > 0) {
        TakeBytes(chunk, static_cast<std::size_t>(got), now);
        ExtractFrames(now);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // A hung-up master would wake poll() at once for ever; the slave is held open, so this means the
        // pseudo-terminal is gone.
        break;
      }
    }
  }
}

void TSimBus::TakeBytes(const std::uint8_t* bytes, std::size_t count, TClock::time_point now) {
  RxBytes.insert(RxBytes.end(), bytes, bytes + count);
  // One timestamp per byte keeps RxTimes parallel to RxBytes; its front is when the current
  // frame's first byte arrived.
  RxTimes.insert(RxTimes.end(), count, now);
}

// Frames are cut by the length their header announces; bytes that cannot start a request are skipped one by one,
// as a sensor's receiver hunts for the next start byte.
void TSimBus::ExtractFrames(TClock::time_point now) {
  auto drop = [this](std::size_t count) {
    RxBytes.erase(RxBytes.begin(), RxBytes.begin() + static_cast<std::ptrdiff_t>(count));
    RxTimes.erase(RxTimes.begin(), RxTimes.begin() + static_cast<std::ptrdiff_t>(count));
  };
  while (!RxBytes.empty()) {
    if (RxBytes[0] != RequestStart) {
      drop(1);
      continue;
    }
    // A start byte with fewer than five bytes behind it waits for more.
    if (RxBytes.size() < RequestHeaderBytes) return;
    const std::size_t length = SerialRequestLength(RxBytes);
    // Zero means the header names no valid request, so its start byte is skipped.
    if (length == 0) {
      drop(1);
      continue;
    }
    if (RxBytes.size() < length) return;
    // On a bad CRC only the start byte is dropped, so a start byte inside the damaged frame can
    // still begin the next one.
    if (Crc8(RxBytes.data(), length - 1) != RxBytes[length - 1]) {
      Log("rx bad crc", RxBytes.data(), length);
      drop(1);
      continue;
    }
    // HandleFrame reads the frame from the front of RxBytes, so it must run before the frame is
    // dropped.
    HandleFrame(length, now);
    drop(length);
  }
}

void TSimBus::HandleFrame(std::size_t length, TClock::time_point now) {
  Log("rx", RxBytes.data(), length);
  const std::optional<TSimRequest> request =
      ParseRequest(std::span<const std::uint8_t>(RxBytes.data(), length), LinkSerial);
  TSimLineSettings line;
  // An unparsable request, or unreadable line settings, gets no reply but still counts as handled.
  if (request && Pty.ReadLineSettings(line)) {
    // With wire time on, replies wait until the request's last byte would have crossed the line:
    // first byte's arrival plus its wire duration, but never before now.
    const bool wireTime = WireTimeOn;
    // The request holds the line until its last byte has crossed it.
    const TClock::time_point lineFree =
        wireTime ? std::max(now, RxTimes.front() + WireDuration(length, line.Speed, line.StopBits)) : now;
    // A search broadcast reaches every sensor; any other broadcast is answered by none, and other
    // requests only by the sensor at that address.
    const bool search = request->Command == CMD_SEARCH && request->Address == BroadcastAddress;
    for (TSimSensor* sensor : SensorList()) {
      const std::uint8_t address = sensor->Address();
      if (!search && (request->Address != address || request->Address == BroadcastAddress)) continue;
      // A sensor set to another speed or stop-bit count does not hear the request.
      if (!sensor->Hears(line.Speed, line.StopBits)) continue;
      std::optional<TSimReply> reply = sensor->Answer(*request);
      // A false return from Spoil drops the reply.
      if (!reply || !BusFaults.Spoil(*reply)) continue;
      TClock::time_point due = lineFree + std::chrono::milliseconds(reply->DelayMs);
      // Each search reply waits SearchSlotChars characters per unit of address, so replies go out
      // in address order.
      if (search) due += WireDuration(SearchSlotChars * address, line.Speed, 1);
      // Adding the reply's own wire time holds it back until it would have finished crossing the
      // line.
      if (wireTime) due += WireDuration(reply->Bytes.size(), line.Speed, line.StopBits);
      Schedule(std::move(*reply), due);
    }
  }
  {
    std::lock_guard<std::mutex> progress(ProgressLock);
    // Counted after Schedule, so a waiter never sees this request handled while its replies are
    // still uncounted.
    ++Handled;
  }
  ProgressChanged.notify_all();
}

void TSimBus::Schedule(TSimReply reply, TClock::time_point due) {
  // NextOrder keeps replies with equal due times in the order they were scheduled.
  PendingReplies.push_back({due, NextOrder++, std::move(reply.Bytes)});
  std::lock_guard<std::mutex> progress(ProgressLock);
  ++PendingCount;
}

void TSimBus::WriteDue(TClock::time_point now) {
  // Sorted by due time, then by order, so the due replies form a prefix written in sequence.
  std::stable_sort(PendingReplies.begin(), PendingReplies.end(), [](const TPending& a, const TPending& b) {
    return a.Due != b.Due ? a.Due < b.Due : a.Order < b.Order;
  });
  std::size_t written = 0;
  while (written < PendingReplies.size() && PendingReplies[written].Due <= now) {
    WriteOut(PendingReplies[written].Bytes);
    ++written;
  }
  if (written == 0) return;
  PendingReplies.erase(PendingReplies.begin(), PendingReplies.begin() + static_cast<std::ptrdiff_t>(written));
  {
    std::lock_guard<std::mutex> progress(ProgressLock);
    // Waiters are woken once per batch of written replies.
    PendingCount -= written;
  }
  ProgressChanged.notify_all();
}

// A line without a listener loses what is sent on it: when the client leaves the slave's input full, the rest of
// the reply is dropped instead of stalling the bus.
void TSimBus::WriteOut(const std::vector<std::uint8_t>& bytes) {
  Log("tx", bytes.data(), bytes.size());
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = write(Pty.MasterFd(), bytes.data() + sent, bytes.size() - sent);
    if (put > 0) {
      sent += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      Log("tx lost", bytes.data() + sent, bytes.size() - sent);
      return;
    }
  }
}
