/*
 * Builds the broadcast search frame, works out how long to listen at a given speed, and scans the
 * received bytes for 4-byte sensor answers, one list entry per answer.
 */
#include "SearchCodec.h"

#include "FrameCodec.h"

namespace {

constexpr std::uint8_t SearchReplyMark = 0xFD;
// One answer slot per address at the line's speed: 255 addresses of 4 bytes at 10 bits per byte and then some.
constexpr int SearchSlotsBitMs = 20400000;
constexpr int SearchWaitFloorMs = 1000;
constexpr int SearchWaitThresholdMs = 950;
constexpr int SearchWaitMarginMs = 50;

}  // namespace

std::array<std::uint8_t, SearchRequestBytes> BuildSearchRequest(std::uint32_t timestamp) {
  std::array<std::uint8_t, SearchRequestBytes> frame{};
  BuildRequest(frame, LinkSerial, BroadcastAddress, TPassword{}, CMD_SEARCH, {}, timestamp);
  return frame;
}

int SearchWaitMs(int speedBaud) {
  if (speedBaud <= 0) return 0;
  // At 9600 baud 20400000 / 9600 = 2125 ms, above 950, so the wait is 2175 ms; at 115200 it is
  // 177, so the 1000 ms floor applies.
  const int slotsMs = SearchSlotsBitMs / speedBaud;
  return slotsMs > SearchWaitThresholdMs ? slotsMs + SearchWaitMarginMs : SearchWaitFloorMs;
}

std::size_t ParseSearchReplies(std::span<const std::uint8_t> bytes, std::vector<DevListStruct>& list, int speedBaud) {
  std::size_t added = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::uint8_t* at = bytes.data() + pos;
    // The length is checked before at[1..3] is read; on a mismatch only one byte is skipped, so an
    // answer after a stray byte is still found.
    if (bytes.size() - pos >= SearchReplyBytes && at[0] == ReplyStart && at[2] == SearchReplyMark &&
        Crc8(at, 3) == at[3]) {
      DevListStruct entry;
      entry.DevAddress = at[1];
      entry.DevSpeed = speedBaud;
      entry.DevNumber = "0";
      list.push_back(std::move(entry));
      ++added;
      pos += SearchReplyBytes;
    } else {
      ++pos;
    }
  }
  return added;
}
