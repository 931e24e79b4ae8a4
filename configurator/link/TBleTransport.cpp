/*
 * Carries frames over the BLE adapter: a frame goes out behind the send prefix, then the adapter
 * is polled with the get command. The payload of each answer is appended to rx until the announced
 * length is covered, rx is full, the deadline passes or cancel is set.
 */
#include "TBleTransport.h"

#include "FrameCodec.h"
#include "TAdapterLibrary.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view SendPrefix = "BLE_STR_SEND:";
constexpr std::string_view GetCommand = "BLE_STR_GET:";
// One "BLE_STR_GET:" answer: at most this many bytes, of which the first 8 and the last are the adapter's.
constexpr std::size_t GetAnswerBytes = 500;
constexpr std::size_t GetPrefixBytes = 8;

}  // namespace

TBleTransport::TBleTransport(TAdapterLibrary& library, int getPollMs) : library_(library), getPollMs_(getPollMs) {}

int TBleTransport::LinkKind() const { return LinkBle; }

// This link has no speed or stop bits to set, so it always reports failure.
bool TBleTransport::ConfigurePort(int, bool) { return false; }

int TBleTransport::SendAndWait(std::span<const std::uint8_t>, int, std::span<std::uint8_t>, std::size_t& received,
                               const std::atomic<bool>&) {
  received = 0;
  return SendAndWaitNothing;
}

void TBleTransport::WriteCommand(std::string_view command) {
  library_.AdapterWrite(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
}

std::string TBleTransport::ReadAnswer(std::size_t capacity) {
  // The extra zero byte keeps strnlen inside the buffer even when the adapter fills all of
  // capacity.
  std::vector<std::uint8_t> buffer(capacity + 1, 0);
  const std::size_t count = library_.AdapterRead(buffer.data(), capacity);
  const char* text = reinterpret_cast<const char*>(buffer.data());
  return std::string(text, strnlen(text, count));
}

int TBleTransport::SendReceive(std::span<const std::uint8_t> frame, int timeoutMs, std::span<std::uint8_t> rx,
                               std::size_t& received, TReplyAddresses) {
  std::vector<std::uint8_t> request(SendPrefix.begin(), SendPrefix.end());
  request.insert(request.end(), frame.begin(), frame.end());
  library_.AdapterWrite(request.data(), request.size());

  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::fill(rx.begin(), rx.end(), std::uint8_t{0});
  received = 0;
  std::array<std::uint8_t, GetAnswerBytes> answer{};
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(getPollMs_));
    // The cancel flag is checked after the pause, so a termination request ends the wait within
    // one poll interval.
    if (cancel_ && cancel_->load()) break;
    WriteCommand(GetCommand);
    answer.fill(0);
    const std::size_t n = library_.AdapterRead(answer.data(), answer.size());
    // An empty read means the adapter gave no answer at all; this is reported as foreign, not as a
    // time-out.
    if (n == 0) return SendReceiveForeign;
    // "N..." (or "?O..."): the sensor's answer has not come yet.
    if (answer[0] == 'N' || answer[1] == 'O') continue;
    if (n <= GetPrefixBytes) return SendReceiveForeign;
    // The payload is n minus the 8 prefix bytes and the last byte, cut to the room left: with n =
    // 20 and 5 bytes free, 11 would come but only 5 are copied.
    const std::size_t pieceBytes = std::min(n - GetPrefixBytes - 1, rx.size() - received);
    std::memcpy(rx.data() + received, answer.data() + GetPrefixBytes, pieceBytes);
    received += pieceBytes;
    if (received >= 2) {
      // The first two collected bytes give the reply's length, low byte first: 0x0C 0x00 announces
      // 12 bytes.
      const std::size_t announced = static_cast<std::size_t>(rx[0]) | (static_cast<std::size_t>(rx[1]) << 8);
      // A full buffer ends the collection too: CheckReply then judges what came.
      if (announced <= received || received == rx.size()) return SendReceiveReceived;
    }
  }
  return SendReceiveNothing;
}
